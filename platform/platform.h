// The one place that knows whether the controller runs on the instrument's board or on a host machine.
//
// Every absolute path, child process, mount, clock reading and the few system calls that tests must be
// able to observe go through here. On the board paths are used as written; on a host every absolute path
// lies below the unit root named by NEB_UNIT_ROOT, and the operations that would change the machine
// (mounts) are recorded instead of done. Relative paths are relative to the working directory and are
// never changed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <sys/types.h>

struct termios;

// Reads the platform's configuration (on a host: NEB_UNIT_ROOT). Returns 1, or 0 after writing the reason
// to standard error.
int PlatformInit();

// Maps a path of the board's file system to the path to open here. Relative paths come back unchanged.
// The result is written into out (bounded) and returned; an empty result means the path did not fit.
const char* PlatformPath(const char* path, char* out, size_t size);

// The unit root on a host ("" on the board).
const char* PlatformRoot();

// Opens a board path as a stdio stream (mode as fopen; add "e" for close-on-exec); null on failure.
FILE* PlatformOpenFile(const char* path, const char* mode);

// Runs a program in a child process with exactly argv (argv[0] included), standard input from /dev/null
// when stdinNull is set, and waits for it. The program is executed by its explicit path (never a PATH
// search); a child whose exec fails ends with _exit(127). Returns the exit status of the child, or -1
// when it could not be started or did not exit normally.
int PlatformRunChild(const char* program, const char* const argv[], int stdinNull = 0);

// Replaces the running process by a program (no fork). Returns only when the exec failed.
int PlatformExec(const char* program, const char* const argv[]);

// Mounts and unmounts. Recorded, not done, on a host. Return 0 on success, -1 on failure (as mount(2)).
int PlatformMount(const char* source, const char* target, const char* type, unsigned long flags, const char* options);
int PlatformUmount(const char* target);

// Free space of a file system in KB (block size x free blocks / 1024); -1 when the query fails.
long PlatformFreeKb(const char* path);

// Process clock in ticks of 10 ms (monotonic, wraps at 32 bits; compare by signed difference).
uint32_t PlatformTicks();

// The controller's scheduling priority: on the board the highest (nice -20), as the instrument's timing
// needs; on a host the priority it was started with, which its children (the web server, every CGI run)
// inherit, so the machine's other programs keep their share. Returns 1, or 0 when the board refused it.
int PlatformRaisePriority();

// Pauses for ms milliseconds.
void PlatformSleepMs(int ms);

// Writes to a descriptor (serial ports go through here so tests can see every piece that goes out).
ssize_t PlatformWrite(int fd, const void* data, size_t size);

// An argument of a program of the diagnostic web page that names a file (option set: one that starts
// with "-"), as it is to be given to the program. On the board it is the argument as written. On a host
// the page must stay inside the unit: a path is taken below the unit root, a relative one from the
// unit's home, ".." never climbs above the root, and a path that the file system resolves (through
// symbolic links) to outside the root is refused, as is an option that follows every link. Returns 1
// with the argument in out (bounded), or 0 when it is refused.
int PlatformDiagnosticArgument(const char* argument, int option, char* out, size_t size);

// The folder the diagnostic page's programs run in, written into out (bounded) and returned: on a host
// the unit's home, where the plain relative names given by PlatformDiagnosticArgument lie; "" on the
// board, where they run in the web program's own folder.
const char* PlatformDiagnosticFolder(char* out, size_t size);

// Applies a serial port's line settings (tcsetattr, TCSANOW); 0 on success, -1 on failure. Through the seam,
// so that tests see the speed the controller sets, which a pseudo-terminal does not show reliably.
int PlatformSetTermios(int fd, const struct termios* t);

// Appends one line to the host's record of what was not done (mounts, machine changes). No-op on the board.
void PlatformRecord(const char* line);

// One ICMP echo exchange with host (a dotted address or, on the board, a name), within budgetMs
// milliseconds from the call, resolution included: a raw socket (then the real user id), one 64-byte echo
// request with this process's identifier and a fresh sequence number, and only an echo reply to that
// request from that host counts. Returns 1 when it came, 0 otherwise. On a host only loopback
// (127.0.0.0/8, "localhost") is reached: any other target gives 0 at once and nothing is sent, nor is a
// name looked up (a look-up could ask a name server).
int PlatformIcmpEcho(const char* host, int budgetMs);

// The IPv4 address of a network interface ("eth0") into out. Returns 1, or 0 when it has none or
// cannot be asked. On a host the interface is the unit's stand-in: the first line of
// <root>/var/run/<name>.address (a dotted address a test or a person writes), never the machine's own.
int PlatformInterfaceAddress(const char* name, uint8_t out[4]);

// The IPv4 address of host (a dotted address or a name) into out. Returns 1, or 0 when it cannot be
// resolved. On a host only loopback resolves: "localhost" and dotted addresses in 127.0.0.0/8; no name is
// ever looked up.
int PlatformResolveHost(const char* host, uint8_t out[4]);

struct sockaddr;
// The seam: tests replace these to observe or fake writes, pauses, the clock and the datagrams sent.
// Defaults are the real ones.
struct PlatformCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  void (*sleepMs)(int ms);
  uint32_t (*ticks)();
  int (*setTermios)(int fd, const struct termios* t);
  ssize_t (*sendTo)(int fd, const void* data, size_t size, const struct sockaddr* to, unsigned toSize);
};
extern PlatformCalls PLATFORM_CALLS;

// For tests: the process clock runs on, offset by the ticks a test added, so that a test lets whole minutes
// pass without waiting for them (any thread may call it). Nothing of the controller calls it.
void PlatformTicksAdvance(uint32_t ticks);
