// The firmware upload against the simulated bus, with packages the tests build themselves
// (tests/support/make_package.py): every object type installed from the USB stick and from a local FTP
// server, the report page, the versions kept and restored, the packages refused with nothing changed, and
// the controller program replaced by its restart script or falling back to the old one.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "controller/connect.h"
#include "core/format.h"
#include "core/general.h"
#include "general/network.h"
#include "general/upload.h"
#include "panel/interface.h"
#include "tests/support/ftp_server.h"
#include "tests/support/support.h"
#include "tests/unit/execution/tag_balance.h"
#include "tests/unit/firmware_root.h"

using std::chrono::milliseconds;

namespace {

using Lines = std::vector<std::string>;

// Only the permission bits are compared, so the file type never enters the result. A file that
// cannot be read by stat gives -1, which no expected mode equals, so a missing file fails the
// check instead of passing it.
int ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Each test works through paths relative to the working folder (usb, ext, log) and drives the
// upload with ctx. A second thread plays the operator for the whole test, so whatever that thread
// uses has to outlive it; stop is atomic because both threads touch it.
class Upload : public FirmwareRoot {
 protected:
  ControllerContext ctx{};
  PlatformCalls saved{};
  std::atomic<bool> stop{false};
  std::thread presser;

  void SetUp() override {
    FirmwareRoot::SetUp();
    // A fatal assertion in the base SetUp only leaves that function. Without this check the set-up
    // would go on without the folder and simulator it builds on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(nebtest::InstallBusyboxStandIn(root));
    ControllerConnectLayers();
    GeneralInitVars();
    NetworkSettingsRead();
    InterfaceInitFirstFront(&ctx);
    ASSERT_EQ(system("mkdir -p usb ext/www"), 0);
    WriteText("ext/www/index.html", "<HTML>unit page</HTML>\n");
    // This file stands for the plugged stick: the version test deletes it to run an upload with no
    // stick.
    WriteText("usb_state", "1 0\n");
    // The tests change this version, so each one starts again from 1.47 and a package numbered
    // 1.50 or higher counts as different.
    CopyText(PACKET_VERSION, "1.47");
    // The run's long pauses are cut short: the simulator answers at once.
    saved = PLATFORM_CALLS;
    // Pauses are capped, not removed: 500 ms becomes 20 ms, while 5 ms stays 5 ms. The factor of
    // 1000 turns milliseconds into the microseconds usleep takes.
    PLATFORM_CALLS.sleepMs = [](int ms) { usleep(static_cast<useconds_t>(ms > 20 ? 20 : ms) * 1000); };
    // The operator: OK (F6) on every end notice, as soon as it shows.
    presser = std::thread([this] {
      while (!stop) {
        if (sim.PanelLine(6).find("Please press OK (F6)") != std::string::npos) {
          sim.Command("key F6");
          // One notice gets one key press: the thread waits for the text to leave the panel before
          // it looks again, or the 5 ms loop would press F6 repeatedly on the same notice.
          // Checking stop here too keeps TearDown from waiting out the three seconds.
          nebtest::WaitFor([&] { return stop || sim.PanelLine(6).find("Please press OK") == std::string::npos; },
                           milliseconds(3000));
        }
        usleep(5000);
      }
    });
  }
  // The thread must be joined first, because it reads the simulator that the base TearDown takes
  // away, and destroying a std::thread that is still joinable ends the program. The joinable test
  // covers a SetUp that returned before starting it.
  void TearDown() override {
    stop = true;
    if (presser.joinable()) presser.join();
    PLATFORM_CALLS = saved;
    FirmwareRoot::TearDown();
  }

  // A package built into path, its digest beside it as path + ".sha256" (digest "-": none).
  void MakePackage(const std::string& path, const Lines& members, bool digest = true) {
    std::string command = "python3 " NEB_SOURCE_DIR "/tests/support/make_package.py '" + path + "' '" +
                          (digest ? path + ".sha256" : std::string("-")) + "'";
    // Members take four forms here: "name=content", "name*=content" for an executable file,
    // "name/" for a folder and "name->target" for a link. Each is put in single quotes for the
    // shell, so a member must not contain a single quote itself.
    for (const std::string& m : members) command += " '" + m + "'";
    // The assertion leaves only this helper, not the calling test, which then goes on with
    // whatever package file is there.
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }
  // A description of objects, each given as its lines.
  static std::string Description(const std::vector<Lines>& objects) {
    // The result is a single package member. The line ends are written as a backslash and an n,
    // which the package script turns into real ones: one object gives
    // "arch/process.exe=BEGIN\nTYPE VERSION\nVERSION 1.47\nEND\n".
    std::string text = "arch/process.exe=";
    for (const Lines& o : objects) {
      text += "BEGIN\\n";
      for (const std::string& l : o) text += l + "\\n";
      text += "END\\n";
    }
    return text;
  }
  std::string Report() { return ReadText("ext/www/upload.html"); }
};

// Rounds the length up to a multiple of 128 and fills with 0xFF, the form in which the simulator's
// files hold a loaded image. 300 bytes give (300 + 127) / 128 = 3 blocks, so 384 bytes; a length
// already a multiple of 128 stays unchanged.
std::string Padded(const std::string& image) {
  std::string out = image;
  out.resize((image.size() + 127) / 128 * 128, '\xFF');
  return out;
}

TEST_F(Upload, UsbPackageInstallsEveryObjectTypeAndReportsEach) {
  const std::string eft = FirmwareImage("3.20", 300), dip = FirmwareImage("1.20", 200),
                    second = FirmwareImage("0.90", 140);
  // The objects are listed in another order than the one they are installed in: VERSION stands
  // last here but must come first in the report. The package covers one-image and two-image
  // modules, a web folder, a single file and a note.
  MakePackage("usb/up7200.upl",
              {"arch/", Description({{"TYPE HOMEFILE", "MODULE tool", "FILE etc/neb/tool.sh", "NOTE notes/tool.html"},
                                     {"TYPE 1uC", "MODULE EFT", "VERSION 3.20", "MASTER eft.bin"},
                                     {"TYPE WEBSERVER", "MODULE pages", "FOLDER www/"},
                                     {"TYPE 2uC", "MODULE DIP", "VERSION 1.20", "MASTER dip.bin", "SLAVE second.bin"},
                                     {"TYPE VERSION", "MODULE package", "VERSION 1.50"}}),
               "arch/eft.bin=" + eft, "arch/dip.bin=" + dip, "arch/second.bin=" + second, "arch/www/",
               "arch/www/new.html=<HTML>new</HTML>", "arch/etc/neb/tool.sh*=#!/bin/sh\\necho tool",
               "arch/notes/tool.html=<p>a <b>note</b></p>"});
  EXPECT_EQ(UploadProcess(&ctx), 1);

  EXPECT_EQ(ReadText(root + "/sim/firmware-eft.bin"), Padded(eft));
  EXPECT_EQ(ReadText(root + "/sim/firmware-dip.bin"), Padded(dip));
  EXPECT_EQ(ReadText(root + "/sim/firmware-second.bin"), Padded(second));
  EXPECT_STREQ(SlaveGetVersion(SLAVE_EFT), "3.20");
  EXPECT_EQ(ReadText("ext/firmware/up_ver_slaves/EFT"), "3.20\n");
  EXPECT_EQ(ReadText("ext/www/new.html"), "<HTML>new</HTML>");
  EXPECT_EQ(ReadText(root + "/etc/neb/tool.sh"), "#!/bin/sh\necho tool");
  EXPECT_EQ(ReadText("ext/www/notes/tool.html"), "<p>a <b>note</b></p>");
  struct ModeCase {
    std::string path;
    int mode;
  } modes[] = {{root + "/etc/neb/tool.sh", 0755}, {"ext/www/new.html", 0644}, {"ext/www/upload.html", 0644},
               {"ext/firmware/up_ver", 0644},     {"ext/firmware/up7200.tar.gz", 0644}};
  // Only the file marked with "*" in the package ends up executable; web files, the version file
  // and the kept archive are readable by all and writable by the owner alone.
  for (const auto& m : modes) EXPECT_EQ(ModeOf(m.path), m.mode) << m.path;

  EXPECT_EQ(ReadText("ext/firmware/up_ver"), "1.50\n");
  EXPECT_STREQ(PACKET_VERSION, "1.50");
  // The whole package is kept byte for byte, which is what a later restore installs from.
  EXPECT_EQ(ReadText("ext/firmware/up7200.tar.gz"), ReadText("usb/up7200.upl"));
  // A run that completes leaves neither the unpacked folder nor the temporary copy behind. A run
  // cut short by a restart does keep the folder, as the controller tests below show.
  EXPECT_FALSE(nebtest::FileExists("ext/firmware/arch"));
  EXPECT_FALSE(nebtest::FileExists("ext/firmware/up7200.tar.gz.tmp"));

  const std::string report = Report();
  EXPECT_EQ(TagBalance(report), "");
  // The objects in their order: version, modules, web folder, single file.
  const Lines order = {"New Upload packet version: 1.50", "Module: EFT", "Module: DIP", "Module: pages", "Module: tool"};
  // Each search starts at the previous hit, so the pieces must appear in this order and not merely
  // somewhere. Once a piece is missing, at is npos and the later searches fail as well.
  size_t at = 0;
  for (const std::string& piece : order) {
    at = report.find(piece, at);
    EXPECT_NE(at, std::string::npos) << piece << "\n" << report;
  }
  // The count is exact, so a lost or a doubled line fails: five objects give four of these lines.
  EXPECT_EQ(CountOf(report, "<DIV align=\"left\">Complete.</DIV>"), 4) << report;
  EXPECT_NE(report.find("src=\"notes/tool.html\""), std::string::npos);
  EXPECT_NE(report.find("End of report."), std::string::npos);
  EXPECT_EQ(sim.Violations(), Lines{});

  // The page as a browser shows it, from a web server on the unit's web folder.
  const int port = nebtest::FreeTcpPort();
  nebtest::ChildOptions o;
  // With -f the server stays in the foreground, so the process id returned by StartChild is the
  // one that StopProcess has to end.
  o.argv = {root + "/bin/busybox", "httpd", "-f", "-p", "127.0.0.1:" + std::to_string(port), "-h", home + "/ext/www"};
  const pid_t httpd = nebtest::StartChild(o);
  ASSERT_GT(httpd, 0);
  // The browser is started only once the port answers; otherwise it could load an error page
  // instead of the report.
  ASSERT_TRUE(nebtest::WaitFor([&] { return nebtest::PortOpen(port); }, milliseconds(5000)));
  const std::string dom = nebtest::BrowserDom(root + "/chromium-profile", port, "/upload.html");
  nebtest::StopProcess(httpd);
  EXPECT_NE(dom.find("Upload Firmware report for NEBM7200"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<iframe name=\"iframe\" width=\"100%\" src=\"notes/tool.html\"></iframe>"), std::string::npos)
      << dom;
  EXPECT_NE(dom.find("End of report."), std::string::npos) << dom;
}

// An installed package is laid down first, so that "nothing changed" can be checked byte for byte.
// The first half refuses whole archives; the second accepts the archive but refuses each object in
// it.
TEST_F(Upload, RefusedPackagesInstallAndChangeNothing) {
  MakePackage("ext/firmware/up7200.tar.gz", {"arch/", Description({{"TYPE VERSION", "VERSION 1.47"}})});
  const std::string installed = ReadText("ext/firmware/up7200.tar.gz");
  const std::string vestra = "#!/bin/sh\necho the web program\n";
  WriteText("ext/www/vestra.cgi", vestra);
  struct Case {
    const char* name;
    Lines members;
    bool digestMatches;
    const char* logged;  // in the error log
  } cases[] = {
      {"bad digest", {"arch/", Description({{"TYPE VERSION", "VERSION 1.60"}})}, false, "digest does not match"},
      {"parent member", {"arch/", Description({{"TYPE VERSION", "VERSION 1.60"}}), "arch/../../evil=x"}, true,
       "member name refused"},
      {"absolute member", {"arch/", Description({{"TYPE VERSION", "VERSION 1.60"}}), "/tmp/evil=x"}, true,
       "member name refused"},
      {"outside arch", {"arch/", Description({{"TYPE VERSION", "VERSION 1.60"}}), "config/general=x"}, true,
       "member name refused"},
      {"link member", {"arch/", Description({{"TYPE VERSION", "VERSION 1.60"}}), "arch/www->/etc"}, true,
       "member of type 2 refused"},
      {"no description", {"arch/", "arch/eft.bin=x"}, true, "not a package of plain files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePackage("usb/up7200.upl", c.members);
    // MakePackage has just written a matching digest, so it is overwritten. 64 hex digits are the
    // right length for SHA-256, which leaves the value as the only thing wrong.
    if (!c.digestMatches) WriteText("usb/up7200.upl.sha256", std::string(64, 'a') + "  up7200.upl\n");
    // Several cases expect the same message, so one left in the log by the case before would let a
    // later case pass wrongly.
    ClearLog();
    // The result is 1 for a refused package too, so it does not tell success from refusal; the
    // report and the log do.
    EXPECT_EQ(UploadProcess(&ctx), 1);
    EXPECT_EQ(ReadText("ext/firmware/up7200.tar.gz"), installed);
    EXPECT_FALSE(nebtest::FileExists("ext/firmware/arch"));
    // These are the places the members would reach if unpacked under ext/firmware:
    // "arch/../../evil" climbs from ext/firmware/arch to ext/evil, the absolute name goes to
    // /tmp/evil and the third lands in ext/firmware/config.
    EXPECT_FALSE(nebtest::FileExists("ext/evil") || nebtest::FileExists("/tmp/evil") ||
                 nebtest::FileExists("ext/firmware/config/general"));
    EXPECT_FALSE(nebtest::FileExists("ext/firmware/up_ver"));
    EXPECT_NE(ReadText("log/error").find(c.logged), std::string::npos) << ReadText("log/error");
    EXPECT_NE(Report().find("Error: Bad binary."), std::string::npos);
  }
  // A sound package whose objects name no module, a module with "/", or a note named like a unit page.
  MakePackage("usb/up7200.upl",
              {"arch/", Description({{"TYPE 1uC", "MODULE ../../nebm7200", "VERSION 9.99", "MASTER eft.bin"},
                                     {"TYPE FRONT", "MODULE EFT", "VERSION 9.99", "MASTER eft.bin"},
                                     {"TYPE HOMEFILE", "MODULE x", "FILE ../nebm7200"},
                                     {"TYPE WEBSERVER", "MODULE x", "FOLDER /etc/", "NOTE vestra.cgi"}}),
               "arch/eft.bin=" + FirmwareImage("9.99", 50), "arch/vestra.cgi=#!/bin/sh\\necho replaced"});
  EXPECT_EQ(UploadProcess(&ctx), 1);
  EXPECT_EQ(ReadText("ext/www/vestra.cgi"), vestra);
  // The note is still copied although its object is refused, but into the notes folder, where it
  // cannot replace the unit page of the same name. It also arrives without execute permission.
  EXPECT_EQ(ReadText("ext/www/notes/vestra.cgi"), "#!/bin/sh\necho replaced");
  EXPECT_EQ(ModeOf("ext/www/notes/vestra.cgi"), 0644);
  EXPECT_FALSE(nebtest::FileExists("nebm7200"));
  EXPECT_FALSE(nebtest::FileExists("ext/firmware/Front.bin"));
  EXPECT_FALSE(nebtest::FileExists(root + "/sim/firmware-eft.bin"));
  // One error for each of the four objects: a bad object is reported and the run carries on with
  // the next.
  EXPECT_EQ(CountOf(Report(), "Error: Bad binary."), 4) << Report();
}

// Two failures in one run show that the first does not stop the second: DIP gives up at its second
// processor, and CShort is unplugged.
TEST_F(Upload, ModulesThatDoNotTakeTheirFirmwareAreReportedAndLeftAsTheyWere) {
  ASSERT_TRUE(sim.Set("dip", "secondcpu", "refuse"));
  ASSERT_TRUE(sim.Command("unplug cshort"));
  SlavesReInitAll();
  MakePackage("usb/up7200.upl",
              {"arch/", Description({{"TYPE 2uC", "MODULE DIP", "VERSION 1.30", "MASTER dip.bin", "SLAVE second.bin"},
                                     {"TYPE 1uC", "MODULE CShort", "VERSION 1.30", "MASTER cshort.bin"}}),
               "arch/dip.bin=" + FirmwareImage("1.30", 90), "arch/second.bin=" + FirmwareImage("0.95", 90),
               "arch/cshort.bin=" + FirmwareImage("1.30", 90)});
  EXPECT_EQ(UploadProcess(&ctx), 1);
  const std::string report = Report();
  // The two positions cut the report into sections: DIP's runs from dip up to cshort, and CShort's
  // from there to the end. This relies on DIP being reported first, as in the description.
  const size_t dip = report.find("Module: DIP"), cshort = report.find("Module: CShort");
  ASSERT_NE(dip, std::string::npos);
  ASSERT_NE(cshort, std::string::npos);
  // The second processor's loader never opened: its file is not loaded.
  EXPECT_NE(report.substr(dip, cshort - dip).find("Error: Communication fault, retry."), std::string::npos) << report;
  EXPECT_NE(report.substr(dip, cshort - dip).find("Error: Abort upload for this module."), std::string::npos) << report;
  EXPECT_FALSE(nebtest::FileExists(root + "/sim/firmware-second.bin"));
  // A module that is not there gets one try at its nominal address.
  const std::string rest = report.substr(cshort);
  EXPECT_NE(rest.find("Extension disconnected: test one time."), std::string::npos) << rest;
  EXPECT_NE(rest.find("Error: Abort upload for this module."), std::string::npos) << rest;
  EXPECT_NE(sim.BusLog().find("> wake-up 70"), std::string::npos);
}

TEST_F(Upload, PackageDescriptionIsReadInItsOrderWithinItsLimits) {
  std::string text;
  // Builds 21 objects, one more than is kept. The first three types stand in the reverse of their
  // installation order, and "1uc" in lower case must still be recognised as a type, although a
  // keyword in lower case is not.
  for (int i = 1; i <= 21; ++i) text += "BEGIN\nTYPE " + std::string(i == 1 ? "1uc" : i == 2 ? "NEBM7200" : i == 3 ? "VERSION" : "HOMEFILE") +
                                        "\nFILE f" + std::to_string(i) + "\nversion 7.77\nEND\n";
  text.replace(text.find("FILE f4"), 7, "FILE " + std::string(160, 'x'));  // an over-long line is dropped whole
  ASSERT_EQ(system("mkdir -p ext/firmware/arch"), 0);
  WriteText("ext/firmware/arch/process.exe", text);
  UploadContext up{};
  up.ctx = &ctx;
  ASSERT_EQ(UploadGetObjectsDescriptions(&up), 1);
  // The 21st object is dropped without failing the read, which still returns 1.
  EXPECT_EQ(up.count, 20);
  EXPECT_EQ(up.objects[0].type, UPLOAD_1UC);
  EXPECT_STREQ(up.objects[0].newVersion, "");  // "version" in lower case is no keyword
  // The fourth object lost its FILE line, which had grown to 165 characters. The field stays empty
  // rather than holding a shortened name that could point to another file.
  EXPECT_STREQ(up.objects[3].file, "");
  // Sorting moves the version first, then the controller program, then the module. The HOMEFILE
  // objects follow, and the empty name before "f5" shows that equal types are not reordered.
  UploadSetObjectsInOrder(&up);
  EXPECT_EQ(up.objects[0].type, UPLOAD_VERSION);
  EXPECT_EQ(up.objects[1].type, UPLOAD_NEBM7200);
  EXPECT_EQ(up.objects[2].type, UPLOAD_1UC);
  EXPECT_STREQ(up.objects[3].file, "");  // the objects of one type keep their order
  EXPECT_STREQ(up.objects[4].file, "f5");

  struct NameCase {
    const char* name;
    int folder, plain;
  } names[] = {{"eft.bin", 0, 1},  {"www/pages/", 1, 1}, {"www/pages/", 0, 0}, {"../x", 0, 0}, {"/etc/x", 0, 0},
               {"a/./b", 0, 0},    {"a//b", 0, 0},       {"a b-c_d.e", 0, 1},  {"a;b", 0, 0},  {"", 0, 0},
               {"x/..", 0, 0},     {"a$(b)", 0, 0}};
  // The folder flag decides about the slash at the end: "www/pages/" passes with 1 and fails with
  // 0. Spaces, dots, dashes and underscores are accepted; empty names, absolute paths, empty, "."
  // or ".." parts and shell characters are not.
  for (const auto& n : names) EXPECT_EQ(UploadNameIsPlain(n.name, n.folder), n.plain) << n.name;
}

TEST_F(Upload, VersionsAreKeptForARestoreThatBringsThemBack) {
  // The page v.html contains the version itself, so its content later tells which package's files
  // are in place.
  auto Package = [&](const char* version) {
    MakePackage("usb/up7200.upl", {"arch/", Description({{"TYPE VERSION", std::string("VERSION ") + version},
                                                        {"TYPE WEBSERVER", "FOLDER www/"}}),
                                   "arch/www/", std::string("arch/www/v.html=") + version});
  };
  Package("1.50");
  UploadProcess(&ctx);
  // Read before the second upload, because that run moves this archive to the .old name.
  const std::string first = ReadText("ext/firmware/up7200.tar.gz");
  Package("1.60");
  UploadProcess(&ctx);
  EXPECT_EQ(ReadText("ext/firmware/up_ver"), "1.60\n");
  EXPECT_EQ(ReadText("ext/firmware/up_ver_old"), "1.50\n");
  EXPECT_EQ(ReadText("ext/firmware/up7200.tar.gz.old"), first);
  EXPECT_STREQ(PACKET_VERSION_OLD, "1.50");
  // The same version again: the copies stay as they are.
  const std::string old = ReadText("ext/firmware/up7200.tar.gz.old");
  // The stick still holds 1.60. If this run moved the copies on again, 1.60 would replace 1.50 as
  // the old version and there would be nothing earlier to restore.
  UploadProcess(&ctx);
  EXPECT_EQ(ReadText("ext/firmware/up7200.tar.gz.old"), old);
  EXPECT_FALSE(nebtest::FileExists("ext/firmware/up7200.tar.gz.tmp"));
  EXPECT_NE(Report().find("No upload: Same version."), std::string::npos);

  EXPECT_EQ(UploadProcessReverse(&ctx), 1);
  EXPECT_EQ(ReadText("ext/firmware/up_ver"), "1.50\n");
  EXPECT_STREQ(PACKET_VERSION, "1.50");
  // The page is back as well, so the restore installs the old package's objects again and does not
  // just change the version number.
  EXPECT_EQ(ReadText("ext/www/v.html"), "1.50");
  EXPECT_NE(Report().find("Restore to Old Firmware Report"), std::string::npos);

  // No stick: nothing changes.
  unlink("usb_state");
  const std::string installed = ReadText("ext/firmware/up7200.tar.gz");
  EXPECT_EQ(UploadProcess(&ctx), 1);
  EXPECT_EQ(ReadText("ext/firmware/up7200.tar.gz"), installed);
  EXPECT_NE(Report().find("Error: Bad binary."), std::string::npos);
  // A version file of six characters reads as the default.
  WriteText("ext/firmware/up_ver", "1.4.10\n");
  char version[16];
  // The text "1.4.10" would fit easily into these 16 bytes, so it is the length of the version
  // that is refused, not a lack of room.
  UploadGetPacketVersion(version, sizeof version);
  EXPECT_STREQ(version, "1.47");
}

TEST_F(Upload, FtpPackageIsFetchedVerifiedAndInstalled) {
  nebtest::ScratchDir served("neb-updates");
  ASSERT_TRUE(served.Ok());
  nebtest::FtpServer ftp(served.Path(), "update", "secret");
  ASSERT_TRUE(ftp.Ok()) << ftp.Error();
  CopyText(NETWORK_SETTINGS.ftpServer, "127.0.0.1");
  CopyText(NETWORK_SETTINGS.ftpUser, "update");
  CopyText(NETWORK_SETTINGS.ftpPassword, "secret");
  CopyText(NETWORK_SETTINGS.publicHost, "127.0.0.1");
  // The test server picks its own port, so the setting has to follow it.
  NETWORK_SETTINGS.ftpPort = ftp.Port();
  const std::string eft = FirmwareImage("3.30", 260);
  MakePackage(served.Path() + "/up7200.upl",
              {"arch/", Description({{"TYPE VERSION", "VERSION 1.70"}, {"TYPE 1uC", "MODULE EFT", "VERSION 3.30",
                                                                        "MASTER eft.bin"}}),
               "arch/eft.bin=" + eft});
  // A stale file of an earlier fetch is never what is installed.
  WriteText("ext/firmware/up7200_fromftp.upl", "stale");
  EXPECT_EQ(UploadProcessFtp(&ctx), 1);
  EXPECT_EQ(ReadText(root + "/sim/firmware-eft.bin"), Padded(eft));
  EXPECT_EQ(ReadText("ext/firmware/up_ver"), "1.70\n");
  // The fetched file is removed after the installation; the package lives on as the kept archive.
  EXPECT_FALSE(nebtest::FileExists("ext/firmware/up7200_fromftp.upl"));
  EXPECT_EQ(TagBalance(Report()), "");
  // The password set above must not appear in the record log.
  EXPECT_EQ(ReadText(root + "/record.log").find("secret"), std::string::npos);

  // Without the digest beside it the package is refused; a dead server fetches nothing.
  unlink((served.Path() + "/up7200.upl.sha256").c_str());
  // Unlike a refused package from the stick, which returns 1, a failed fetch returns 0. A missing
  // digest gets the same message as a server that cannot be reached.
  EXPECT_EQ(UploadProcessFtp(&ctx), 0);
  EXPECT_NE(Report().find("Error: Unable to connect to Server."), std::string::npos);
  ftp.Stop();
  EXPECT_EQ(UploadProcessFtp(&ctx), 0);
  // Both failed fetches leave the version of the successful one in place.
  EXPECT_EQ(ReadText("ext/firmware/up_ver"), "1.70\n");
  EXPECT_NE(Report().find("End of report."), std::string::npos);
}

// These uploads end by replacing or ending their process, which would take the test program with
// it, so they run in a child. What the child changes in memory is lost to the test; only files and
// the simulator show its work.
class ControllerUpdate : public Upload {
 protected:
  // UploadProcess in a child process, which the restart script replaces; the child's exit status.
  int RunInChild() {
    // Fork copies only the calling thread, so the child has no operator thread. The one in the
    // parent goes on pressing F6 for it through the simulator.
    pid_t pid = fork();
    if (pid < 0) return -1;
    // These codes show that UploadProcess returned to its caller, so an exit status of 0 cannot
    // come from here. _exit skips the exit handlers and buffered output the child has inherited
    // from the test program.
    if (pid == 0) _exit(UploadProcess(&ctx) == 1 ? 99 : 98);
    int status = 0;
    // A child ended by a signal gives -1, as does a failed wait, so neither can be taken for an
    // exit status.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

// Each program appends its name to the file "started", which therefore lists the starts in order.
// A new program that exits with 0 stays; one that exits with 1 gives "new" then "old", and the old
// file is back in place.
TEST_F(ControllerUpdate, NewProgramStartsOrTheOldOneComesBackOnce) {
  constexpr const char* OLD_PROGRAM = "#!/bin/sh\necho old >> started\n";
  struct Case {
    const char* program;  // the new one, as the package carries it
    const char* started;
    const char* installed;
  } cases[] = {
      {"#!/bin/sh\\necho new >> started\\n", "new\n", "#!/bin/sh\necho new >> started\n"},
      {"#!/bin/sh\\necho new >> started\\nexit 1\\n", "new\nold\n", OLD_PROGRAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    WriteText("nebm7200", OLD_PROGRAM);
    chmod("nebm7200", 0755);
    // The programs append, so lines of the case before would otherwise spoil the comparison.
    unlink("started");
    // The module is listed first, but the controller program is installed before it, so the
    // module's object is still open when the restart comes.
    MakePackage("usb/up7200.upl",
                {"arch/", Description({{"TYPE 1uC", "MODULE EFT", "VERSION 3.40", "MASTER eft.bin"},
                                       {"TYPE NEBM7200", "VERSION 1.48", "FILE nebm7200"}}),
                 "arch/eft.bin=" + FirmwareImage("3.40", 100), std::string("arch/nebm7200*=") + c.program});
    EXPECT_EQ(RunInChild(), 0);  // the restart script's status: no return into the run
    // Polled, because the started program may write its line only after the child's status has
    // been collected.
    EXPECT_TRUE(nebtest::WaitFor([&] { return ReadText("started") == c.started; }, milliseconds(10000)))
        << ReadText("started");
    EXPECT_EQ(ReadText("nebm7200"), c.installed);
    EXPECT_EQ(ModeOf("getnebm7200"), 0755);
    EXPECT_NE(ReadText("ext/www/upload.html").find("Close all before NEBM7200 restart."), std::string::npos);
    // The module's object waits for the restarted controller, which finds it at start-up.
    const std::string rest = ReadText("ext/firmware/arch/newstart");
    EXPECT_NE(rest.find("TYPE 1uC\nMODULE EFT\nVERSION 3.40\nMASTER eft.bin\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("TYPE EXIT"), std::string::npos);
    // The test process now plays the restarted controller. It shares no memory with the child, so
    // the run can continue only from what was left in the arch folder.
    EXPECT_EQ(UploadStartUpProcess(&ctx), 1);
    EXPECT_STREQ(SlaveGetVersion(SLAVE_EFT), "3.40");
    EXPECT_FALSE(nebtest::FileExists("ext/firmware/arch"));
    EXPECT_NE(Report().find("Continue upload at start-up."), std::string::npos);
    // Moves the simulated module away from 3.40, because the next case loads that same version
    // again.
    ASSERT_TRUE(sim.Set("eft", "version", "3.02"));
  }
}

}  // namespace

namespace {

// Loading the panel ends the run early, as replacing the controller program does, so the upload is
// finished in a second step by the start-up process.
TEST_F(ControllerUpdate, PanelFirmwareIsLoadedAndTheUnitPowersDown) {
  const std::string front = FirmwareImage("2.77", 333);
  // A unit as shipped, with its package: the continuation then knows the run for an upload.
  MakePackage("ext/firmware/up7200.tar.gz", {"arch/", Description({{"TYPE VERSION", "VERSION 1.47"}})});
  MakePackage("usb/up7200.upl",
              {"arch/", Description({{"TYPE 1uC", "MODULE Front", "VERSION 2.77", "MASTER front.bin"},
                                     {"TYPE VERSION", "VERSION 1.80"}}),
               "arch/front.bin=" + front});
  EXPECT_EQ(RunInChild(), 0);  // the process ended after the load, as the power-down needs
  EXPECT_EQ(ReadText(root + "/sim/firmware-panel.bin"), Padded(front));
  // The kept copy is the image as packaged, without the 0xFF filling seen in the simulator's file.
  EXPECT_EQ(ReadText("ext/firmware/Front.bin"), front);
  EXPECT_EQ(ModeOf("ext/firmware/Front.bin"), 0644);
  const std::string report = Report();
  EXPECT_NE(report.find("No screen, power will shut down after upload."), std::string::npos) << report;
  EXPECT_NE(report.find("Close all before power down."), std::string::npos) << report;
  // What follows the panel (the end object) is continued after the power-up.
  EXPECT_NE(ReadText("ext/firmware/arch/newstart").find("TYPE EXIT"), std::string::npos);
  // As after a real power-up, the rest is read from the newstart file; only then are the version
  // file checked and the unpacked folder expected to be gone.
  EXPECT_EQ(UploadStartUpProcess(&ctx), 1);
  EXPECT_EQ(ReadText("ext/firmware/up_ver"), "1.80\n");
  EXPECT_FALSE(nebtest::FileExists("ext/firmware/arch"));
}

}  // namespace
