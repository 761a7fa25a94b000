// The pairing code's file on Windows: made with an access list that grants its user alone, read
// back as such, kept, and refused when the list lets anyone else in. Wine does not keep a file's
// list: it turns the one given at creation into the file's mode bits and answers a list made
// from those (the system, the owner, and everyone when others may read), and it enforces none.
// So these tests read back what the system reports; they cannot prove that others are kept out.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

#include "tools/lcd-emulator/web/PairingCode.h"

namespace {

std::string TempPath(const char* name) {
  return testing::TempDir() + name + "-" + std::to_string(GetCurrentProcessId());
}

// The file's access list in the system's own text form, e.g. "D:P(A;;FA;;;S-1-5-21-...)".
std::string AccessList(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "unreadable";
  }
  char* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::string list = text ? text : "";
  LocalFree(text);
  LocalFree(descriptor);
  return list;
}

std::string UserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  char buffer[256];
  DWORD size = sizeof buffer;
  GetTokenInformation(token, TokenUser, buffer, size, &size);
  CloseHandle(token);
  char* text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::string sid = text ? text : "";
  LocalFree(text);
  return sid;
}

TEST(PairingCodeFile, IsMadeWithAnAccessListForItsUserAlone) {
  const std::string path = TempPath("pairing-code");
  DeleteFileA(path.c_str());
  PairingCode made;
  std::string error;
  ASSERT_TRUE(made.LoadOrCreate(path, false, error)) << error;
  // A pairing puts a file of the same kind in its place.
  std::string warning;
  const std::string token = made.NewToken(error, warning);
  EXPECT_EQ("", warning);
  // All access for the user, and for nobody else but the system and the administrators (on
  // Windows the list holds the user's entry alone; Wine adds the system's).
  const std::string own = "(A;;FA;;;" + UserSid() + ")";
  std::string others = AccessList(path);
  ASSERT_NE(std::string::npos, others.find(own)) << others;
  others.erase(others.find(own), own.size());
  for (const char* allowed : {"(A;;FA;;;SY)", "(A;;FA;;;BA)"}) {
    if (others.find(allowed) != std::string::npos) others.erase(others.find(allowed), 12);
  }
  EXPECT_EQ(std::string::npos, others.find("(A;")) << AccessList(path);
  PairingCode again;
  ASSERT_TRUE(again.LoadOrCreate(path, false, error)) << error;
  EXPECT_EQ(made.Text(), again.Text());
  EXPECT_TRUE(again.Admits(token));
  DeleteFileA(path.c_str());
}

TEST(PairingCodeFile, RefusesAFileThatOthersMayOpen) {
  const std::string path = TempPath("open-code");
  DeleteFileA(path.c_str());
  PairingCode made;
  std::string error;
  ASSERT_TRUE(made.LoadOrCreate(path, false, error)) << error;
  // Everyone may read it now.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      ("D:P(A;;FA;;;" + UserSid() + ")(A;;FR;;;WD)").c_str(), SDDL_REVISION_1, &descriptor,
      nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr));
  LocalFree(descriptor);
  PairingCode open;
  EXPECT_FALSE(open.LoadOrCreate(path, false, error));
  EXPECT_NE(std::string::npos,
            error.find("must be a file of yours that only you may read and write (remove it"))
      << error;
  DeleteFileA(path.c_str());

  // A folder is no file either.
  const std::string folder = TempPath("code-folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(open.LoadOrCreate(folder, false, error));
  EXPECT_NE(std::string::npos, error.find("must be a file of yours")) << error;
  RemoveDirectoryA(folder.c_str());
}

// A pipe's name is refused as any unsuitable file is, whether a server holds it (opened, it is
// no disk file) or nothing does (not found, as a missing file is, but nothing can be made there).
TEST(PairingCodeFile, RefusesAPipeServedOrNot) {
  const std::string name = "flightlcd-code-" + std::to_string(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeA(("\\\\.\\pipe\\" + name + "-served").c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  for (const std::string& path :
       {"\\\\.\\pipe\\" + name + "-served", "\\\\.\\pipe\\" + name + "-unserved",
        "//./PIPE/" + name + "-unserved"}) {
    PairingCode code;
    std::string error;
    EXPECT_FALSE(code.LoadOrCreate(path, false, error)) << path;
    EXPECT_NE(std::string::npos, error.find("must be a file of yours that only you may read"))
        << path << ": " << error;
  }
  CloseHandle(server);
}

}  // namespace
