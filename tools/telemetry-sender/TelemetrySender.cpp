// Entry point of the telemetry sender.
#include "tools/telemetry-sender/Sender.h"

int main(int argc, char** argv) { return SenderMain(argc, argv); }
