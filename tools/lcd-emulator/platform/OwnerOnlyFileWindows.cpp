// The owner-only file on Windows: an access list that grants this user alone, protected from the
// folder's inherited entries, checked on every read; opened without following a reparse point.
#include "tools/lcd-emulator/platform/OwnerOnlyFile.h"

#include <windows.h>
#include <aclapi.h>

#include <cwchar>
#include <memory>
#include <vector>

#include "tools/lcd-emulator/platform/Utf16.h"

const char* const OwnerOnlyFile::kRepair = "remove it and the emulator makes a new one";

namespace {

std::string Describe(DWORD code) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = text ? text : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Whether path, made whole, is in the named pipes' name space (\\.\pipe\...), where a name that
// no server holds is not found, as a file that is not there would be.
bool NamesAPipe(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  const std::wstring prefix = L"\\\\.\\pipe\\";
  return _wcsnicmp(full.c_str(), prefix.c_str(), prefix.size()) == 0;
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user this process runs as, as its token's TOKEN_USER (which holds the SID).
std::vector<unsigned char> ProcessUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  Handle token(raw);
  DWORD size = 0;
  GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(raw, TokenUser, user.data(), size, &size)) return {};
  return user;
}

PSID SidOf(std::vector<unsigned char>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// Whether sid may be let in besides the owner: the system itself and the administrators, who
// can take any file anyway and whom Windows lists on a user's files.
bool IsSystemOrAdministrators(PSID sid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr, administrators = nullptr;
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                           0, 0, &administrators);
  const bool either =
      (system && EqualSid(sid, system)) || (administrators && EqualSid(sid, administrators));
  if (system) FreeSid(system);
  if (administrators) FreeSid(administrators);
  return either;
}

// Whether the file is owned by sid and its access list lets nobody else in but the system and
// the administrators: a null list would let everyone in; deny entries keep people out.
bool OwnedAlone(HANDLE file, PSID sid) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool alone = owner && EqualSid(owner, sid) && dacl;
  for (DWORD i = 0; alone && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      alone = false;
    } else if (static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      PSID allowed = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
      alone = EqualSid(allowed, sid) || IsSystemOrAdministrators(allowed);
    } else {
      alone = static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_DENIED_ACE_TYPE;
    }
  }
  LocalFree(descriptor);
  return alone;
}

}  // namespace

OwnerOnlyFile::Outcome OwnerOnlyFile::Read(const std::string& path, size_t maxBytes,
                                           std::string& text, std::string& error) {
  // A reparse point (a link, a junction) is opened itself, not followed; backup semantics open a
  // folder too, so that it is refused below as unsuitable rather than as unreadable.
  Handle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    const DWORD code = GetLastError();
    // A pipe's name that no server holds, or one that is busy, is no file either.
    if (code == ERROR_PIPE_BUSY || code == ERROR_BAD_PATHNAME ||
        (code == ERROR_FILE_NOT_FOUND && NamesAPipe(WideFromUtf8(path)))) {
      return Outcome::kUnsuitable;
    }
    if (code == ERROR_FILE_NOT_FOUND) return Outcome::kMissing;
    error = Describe(code);
    return Outcome::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  std::vector<unsigned char> user = ProcessUser();
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      user.empty() || !OwnedAlone(file.get(), SidOf(user))) {
    return Outcome::kUnsuitable;
  }
  std::vector<char> bytes(maxBytes);
  DWORD n = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
    error = Describe(GetLastError());
    return Outcome::kFailed;
  }
  text.assign(bytes.data(), n);
  return Outcome::kRead;
}

bool OwnerOnlyFile::Create(const std::string& path, const std::string& text, std::string& error) {
  std::vector<unsigned char> user = ProcessUser();
  if (user.empty()) {
    error = "the user this program runs as is not known: " + Describe(GetLastError());
    return false;
  }
  const PSID sid = SidOf(user);
  // One entry: the user may do anything; protected, so that the folder's entries are not added.
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  std::vector<unsigned char> aclBytes(aclSize);
  auto* acl = reinterpret_cast<ACL*>(aclBytes.data());
  SECURITY_DESCRIPTOR descriptor{};
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor, sid, FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    error = "no access list for the file: " + Describe(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  Handle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    error = Describe(GetLastError());
    return false;
  }
  DWORD written = 0;
  // On the disk before it counts as written, so that a replacing move never leaves it empty.
  if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size() || !FlushFileBuffers(file.get())) {
    error = Describe(GetLastError());
    return false;
  }
  return true;
}

bool OwnerOnlyFile::Replace(const std::string& path, const std::string& text, std::string& error) {
  const std::string fresh = path + ".new";
  // One left by a run that ended half-way is of no use.
  DeleteFileW(WideFromUtf8(fresh).c_str());
  if (!Create(fresh, text, error)) {
    DeleteFileW(WideFromUtf8(fresh).c_str());
    return false;
  }
  if (!MoveFileExW(WideFromUtf8(fresh).c_str(), WideFromUtf8(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Describe(GetLastError());
    DeleteFileW(WideFromUtf8(fresh).c_str());
    return false;
  }
  return true;
}
