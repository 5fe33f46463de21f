// Firmware upload runs: the package fetched from the USB stick, the update server or the copy kept for a
// restore, verified whole and only then put in place of the installed one and unpacked; the upload screen
// with its end notices, the report page "ext/www/upload.html", and the package versions and copies that a
// later restore needs. The objects themselves are processed by general/upload_objects.cpp.
#include "general/upload.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/digest.h"
#include "core/format.h"
#include "core/html_primitives.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/storage.h"
#include "core/tools.h"
#include "general/network.h"
#include "general/upload_files.h"
#include "panel/interface.h"
#include "panel/wait.h"
#include "platform/platform.h"

namespace {

// Takes a firmware package through one sequence: RunStart clears the context, switches EUT power
// off, draws the screen and begins the report; InstallPackage stages, verifies, swaps in and
// unpacks the package; UploadCore handles its objects; UploadExit settles the version files and
// the restore copy. A run that fails before UploadCore shows a notice, waits for OK and skips
// UploadExit. The steps share the UploadContext, the files of "ext/firmware/" and the globals
// PACKET_VERSION and PACKET_VERSION_OLD. Report entries are appended one by one, so
// UploadStartUpProcess can add to the same page after a restart.
constexpr const char* USB_PACKAGE = "usb/up7200.upl";
constexpr const char* USB_DIGEST = "usb/up7200.upl.sha256";
constexpr const char* FTP_REMOTE = "up7200.upl";
constexpr const char* FTP_REMOTE_DIGEST = "up7200.upl.sha256";
constexpr const char* FROM_FTP = "ext/firmware/up7200_fromftp.upl";
constexpr const char* FROM_FTP_DIGEST = "ext/firmware/up7200_fromftp.upl.sha256";
// Staging name: a package waits here until its digest and contents have passed, and only then
// takes the installed name.
constexpr const char* PACKAGE_NEW = "ext/firmware/up7200.tar.gz.new";
constexpr const char* PACKAGE_OLD_DIGEST = "ext/firmware/up7200.tar.gz.old.sha256";
constexpr const char* UP_VER = "ext/firmware/up_ver";
constexpr const char* UP_VER_OLD = "ext/firmware/up_ver_old";
constexpr const char* REPORT = "ext/www/upload.html";
constexpr const char* NOTES = "ext/www/notes/";

constexpr const char* TITLE_USB = "Upload Firmware from USB";
constexpr const char* TITLE_FTP = "Upload Firmware from FTP Server";
constexpr const char* TITLE_RESTORE = "Restore to old Firmware";

// restore is tested first, so it wins over ftp; with neither set the run counts as a USB upload.
const char* Title(const UploadContext* up) {
  return up->restore ? TITLE_RESTORE : up->ftp ? TITLE_FTP : TITLE_USB;
}

// The upload screen's fields.
enum UploadField { FIELD_PROGRESS, FIELD_PROGRESS_BAR, FIELD_MODULE, FIELD_OLD, FIELD_NEW, FIELD_STATUS, FIELD_COUNT };

constexpr const char* BLANK_LINE = "                                        ";

// End notices: lines 3 to 5 (line 6 is always the OK prompt).
struct ExitMessage {
  const char* lines[3];
};
// The position in this table is the code given to UploadMenuSendExitMessage: 0 is the missing
// connection, 3 the successful end, 6 the server failure. Add new notices at the end, or the codes
// used by the callers shift.
constexpr ExitMessage EXIT_MESSAGES[] = {
    {{" No Internet Connection.                ", " Please Check your Ethernet settings    ", BLANK_LINE}},
    {{" Update of LCD. The Screen will turn off", " Wait until power off (No FAN rotation) ",
      " After power is off, press ON/STDBY.    "}},
    {{" Firmware will reboot.                  ", BLANK_LINE, BLANK_LINE}},
    {{" Firmware is now up to date.            ", " You can visit intern webserver for     ",
      " update report (Firmware section).      "}},
    {{" No USB/Bad file.                       ", " Firmware file on usb: up7200.upl.      ", BLANK_LINE}},
    {{" No Old Version File!                   ", " There is no old version File on the    ",
      " NEB7200 Memory.                        "}},
    {{" Unable to conenct to VSKL Server.      ", " NEB7200 cant conenct to the Ftp Server ", BLANK_LINE}},
};
constexpr const char* OK_PROMPT = " Please press OK (F6) to continue.      ";

// The fallback is stored before the file is tried, so version holds usable text even when 0 is
// returned for a missing, empty or malformed file. Only a null buffer or a size of 0 or less
// leaves it untouched.
int ReadVersionFile(const char* path, const char* fallback, char* version, int size) {
  if (version == nullptr || size <= 0) return 0;
  CopyText(version, static_cast<size_t>(size), fallback);
  FILE* f = PlatformOpenFile(path, "re");
  if (f == nullptr) return 0;
  char line[200] = "";
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  if (!read) return 0;
  // Cuts at the first CR or LF, so "1.50\r\n" becomes "1.50" with length 4 and is accepted;
  // "1.500" has length 5 and leaves the fallback in place.
  line[strcspn(line, "\r\n")] = '\0';
  const size_t length = strlen(line);
  if (length < 1 || length > 4) return 0;
  CopyText(version, static_cast<size_t>(size), line);
  return 1;
}

// Leaves BODY and HTML open on purpose: the entries of the run are appended behind it, and
// UploadLogExit writes the closing tags.
void ReportHeader(FILE* f, const char* title) {
  fputs("<HTML>\n<meta name=\"Author\" content=\"Veskar-Labs\">\n<meta http-equiv=\"Pragma\" content=\"no-cache\">\n"
        "<BODY>\n", f);
  fprintf(f, "<DIV align=\"left\">%s</DIV>\n", title);
  fprintf(f, "<HR width=\"%d%%\" size=\"%d\">\n", 100, 3);
  fputs("<DIV align=\"left\">Device: ", f);
  HtmlEscapedWrite(f, DEVICE_FULL_NAME);
  fputs(" (NEB7200 family)</DIV>\n<DIV align=\"left\">Serial Number: ", f);
  HtmlEscapedWrite(f, SERIALNB);
  fputs("</DIV>\n", f);
  // The remainder by 100 keeps each value to two digits, and the year gets its century from the
  // format: 24 and 2024 both print as 2024.
  fprintf(f, "<DIV align=\"left\">Create the %02d-%02d-20%02d at %02d:%02d:%02d</DIV>\n", RTC_VALUES[RTC_DAY] % 100,
          RTC_VALUES[RTC_MONTH] % 100, RTC_VALUES[RTC_YEAR] % 100, RTC_VALUES[RTC_HOUR] % 100,
          RTC_VALUES[RTC_MINUTE] % 100, RTC_VALUES[RTC_SECOND] % 100);
}

void Rule(FILE* f, int size) { fprintf(f, "<HR width=\"%d%%\" size=\"%d\">\n", 100, size); }

// label is written as it stands and must be fixed text; text may come from a package description
// and is therefore escaped.
void EscapedLine(FILE* f, const char* label, const char* text) {
  fprintf(f, "<DIV align=\"left\">%s", label);
  HtmlEscapedWrite(f, text);
  fputs("</DIV>\n", f);
}

// The note of the current object, copied from the package into the notes' own folder (so that no note
// replaces a page of the unit); its name in that folder, or "" when it has none or it cannot be copied.
void CopyNote(const UploadObject* o, char* name, size_t size) {
  // The name is emptied first, so each early return below means "no note" to the caller.
  name[0] = '\0';
  if (o->note[0] == '\0' || !UploadNameIsPlain(o->note, 0)) return;
  char source[160];
  Format(source, sizeof source, "%s%s", UPLOAD_ARCH, o->note);
  if (!ToolsIsFileExist(source)) return;
  // Only the last component is kept: "docs/a.html" is copied to "ext/www/notes/a.html" and
  // reported as "notes/a.html", which is relative to the folder of the report page.
  const char* base = strrchr(o->note, '/');
  base = base ? base + 1 : o->note;
  char destination[160];
  Format(destination, sizeof destination, "%s%s", NOTES, base);
  ToolsGetPath(NOTES, PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  if (ToolsCopyFile(source, destination) != 0) return;
  UploadSetMode(destination, 0);
  Format(name, size, "notes/%s", base);
}

// Puts a verified package in place of the installed one and unpacks it. The installed package is kept as
// ".tmp" first (keep set) and is replaced only once the new one is whole: a failed copy changes nothing.
// Returns 1, or 0 with the report line written.
int InstallPackage(const char* source, const char* digest, int keep) {
  // A staged file may be left from an interrupted run; it must not be mistaken for the new copy.
  ToolsDeleteFile(PACKAGE_NEW);
  // The check runs on the staged copy, not on the source, so the bytes verified are the ones
  // installed, and a copy spoiled on the way from the stick is refused too.
  if (ToolsCopyFile(source, PACKAGE_NEW) != 0 || !UploadPackageVerify(PACKAGE_NEW, digest)) {
    ToolsDeleteFile(PACKAGE_NEW);
    Log("Upload packet refused: its digest or its contents are not sound (InstallPackage)", 2);
    UploadLogSetMessage("Error: Bad binary.");
    return 0;
  }
  // The ".tmp" copy has two later uses: UploadExit turns it into the restore package, and
  // UploadStartUpProcess takes its presence as the sign of an upload rather than a restore.
  if (keep && ToolsIsFileExist(UPLOAD_PACKAGE)) {
    ToolsDeleteFile(UPLOAD_PACKAGE_TMP);
    if (ToolsCopyFile(UPLOAD_PACKAGE, UPLOAD_PACKAGE_TMP) != 0 || !UploadSameFile(UPLOAD_PACKAGE, UPLOAD_PACKAGE_TMP)) {
      ToolsDeleteFile(UPLOAD_PACKAGE_TMP);
      ToolsDeleteFile(PACKAGE_NEW);
      Log("Installed upload packet could not be kept: nothing changed (InstallPackage)", 2);
      UploadLogSetMessage("Error: Copy failed.");
      return 0;
    }
  }
  char from[160], to[160];
  // The swap is a rename, so the installed name does not pass through a half-written state as it
  // would with a copy. Each path needs its own buffer because both mapped names are in use in the
  // same call.
  if (rename(PlatformPath(PACKAGE_NEW, from, sizeof from), PlatformPath(UPLOAD_PACKAGE, to, sizeof to)) != 0) {
    ToolsDeleteFile(PACKAGE_NEW);
    UploadLogSetMessage("Error: Copy failed.");
    return 0;
  }
  UploadSetMode(UPLOAD_PACKAGE, 0);
  // The old folder goes first; otherwise members that the new package no longer has would stay
  // among the unpacked files.
  if (ToolsIsFileExist(UPLOAD_ARCH)) ToolsDeleteFolder(UPLOAD_ARCH);
  ToolsUntar(UPLOAD_PACKAGE, "ext/firmware/");
  return 1;
}

// A missing source leaves the destination as it is. The callers in UploadExit delete the
// destination beforehand, so there a missing source ends with no destination file.
void CopyIfThere(const char* source, const char* destination) {
  if (ToolsIsFileExist(source)) ToolsCopyFile(source, destination);
}

// The order matters: ctx, restore and ftp must be set after the context is cleared and before
// UploadInit, which draws the title and first status from them. UploadLogInit picks its heading by
// restore as well.
void RunStart(UploadContext* up, ControllerContext* ctx, int restore, int ftp, const char* logged) {
  Log(logged, 1);
  PowerSet(ctx, POWER_OFF);  // modules, the basis's relays among them, are reloaded: never with the EUT live
  *up = UploadContext{};
  up->ctx = ctx;
  up->restore = restore;
  up->ftp = ftp;
  UploadInit(up);
  SlavesReInitAll();
  UploadLogInit(up);
}

// An end notice, the OK key, a report line.
void Refuse(UploadContext* up, int notice, const char* line) {
  // The report line is added only after the key, and the page stays open: the caller still has to
  // call UploadLogExit.
  UploadMenuSendExitMessage(up, notice);
  UploadMenuWaitOKPressed(up);
  UploadLogSetMessage(line);
}

}  // namespace

// Compares the sizes in bytes, not the contents, which is enough to notice a copy that stopped
// short. A file that cannot be examined counts as different.
int UploadSameFile(const char* a, const char* b) {
  char pa[256], pb[256];
  struct stat sa {}, sb {};
  if (stat(PlatformPath(a, pa, sizeof pa), &sa) != 0 || stat(PlatformPath(b, pb, sizeof pb), &sb) != 0) return 0;
  return sa.st_size == sb.st_size ? 1 : 0;
}

int UploadSetMode(const char* path, int program) {
  char mapped[256];
  return chmod(PlatformPath(path, mapped, sizeof mapped), program ? 0755 : 0644) == 0 ? 1 : 0;
}

int UploadGetPacketVersion(char* version, int size) { return ReadVersionFile(UP_VER, "1.47", version, size); }
int UploadGetOldPacketVersion(char* version, int size) { return ReadVersionFile(UP_VER_OLD, "-.--", version, size); }
int UploadGetUploadPacketVersion(char* version, int size) {
  return ReadVersionFile(UPLOAD_VER_UPL, "1.47", version, size);
}

// ---- screen ----------------------------------------------------------------------------------------------

int UploadMenuInit(UploadContext* up) {
  // Needs ctx, restore and ftp set. It replaces the screen and fields of the context, and the
  // UploadMenuSet functions below rely on the field order laid down here.
  ControllerContext* ctx = up->ctx;
  if (ctx == nullptr) return 0;
  Lcdscreen* s = &ctx->screen;
  LcdscreenInit(s);
  LcdscreenMakeTop(s, Title(up), nullptr);
  for (int line = 2; line < LCD_LINES; ++line) CopyText(s->lines[line], BLANK_LINE);
  Lcdvars* list = &ctx->fields;
  LcdvarInits(list);
  Lcdvar* f = list->fields;
  LcdvarMake(&f[FIELD_PROGRESS], nullptr, FIELD_TEXT, "Upload in progress...", 2, 3, 35, 3, 5);
  // UploadInit sets count to 0 before it calls this, so the display starts at "00/00" until
  // UploadMenuSetNewModule sends real numbers.
  Format(f[FIELD_PROGRESS].help, sizeof f[FIELD_PROGRESS].help, "00/%02d", up->count);
  LcdvarMake(&f[FIELD_PROGRESS_BAR], nullptr, FIELD_BAR, "bar", 0, 0, 2, 8, 38);
  LcdvarMake(&f[FIELD_MODULE], nullptr, FIELD_TEXT, "Module     :", 2, 4, 15, 4, 24);
  LcdvarMake(&f[FIELD_OLD], nullptr, FIELD_TEXT, "Old version:", 2, 5, 15, 5, 24);
  LcdvarMake(&f[FIELD_NEW], nullptr, FIELD_TEXT, "New version:", 2, 6, 15, 6, 24);
  LcdvarMake(&f[FIELD_STATUS], nullptr, FIELD_TEXT, "Status     :", 2, 7, 15, 7, 23);
  for (int i = FIELD_MODULE; i <= FIELD_NEW; ++i) CopyText(f[i].help, "-");
  // Status texts are padded with blanks to one length, so that a shorter one wipes out what is
  // left of a longer one. Keep that padding in new texts.
  CopyText(f[FIELD_STATUS].help, up->ftp ? "Check connection...    " : "Get upload package...  ");
  for (int i = 0; i < FIELD_COUNT; ++i) f[i].shown = 1;
  list->count = FIELD_COUNT;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  // Later updates send the values only.
  for (int i : {FIELD_PROGRESS, FIELD_MODULE, FIELD_OLD, FIELD_NEW, FIELD_STATUS}) f[i].nameColumn = 0;
  return 1;
}

// Call it once current, index and count are set for the object; without a current object nothing
// is sent.
int UploadMenuSetNewModule(UploadContext* up) {
  ControllerContext* ctx = up->ctx;
  const UploadObject* o = up->current;
  if (ctx == nullptr || o == nullptr) return 0;
  Lcdvar* f = ctx->fields.fields;
  Format(f[FIELD_PROGRESS].help, sizeof f[FIELD_PROGRESS].help, "%02d/%02d", up->index, up->count);
  // Whole percent, rounded down: object 3 of 8 gives 300 / 8 = 37, and the last object gives 100.
  // The test for a count of 0 prevents a division by zero.
  f[FIELD_PROGRESS_BAR].extra = up->count > 0 ? up->index * 100 / up->count : 0;
  // A module name can have up to 99 characters, so it is both padded and cut to 24. The versions
  // below hold at most 9 and need only the padding, which clears the previous object's text.
  Format(f[FIELD_MODULE].help, sizeof f[FIELD_MODULE].help, "%-24.24s", o->module);
  Format(f[FIELD_OLD].help, sizeof f[FIELD_OLD].help, "%-24s", o->presentVersion);
  Format(f[FIELD_NEW].help, sizeof f[FIELD_NEW].help, "%-24s", o->newVersion);
  CopyText(f[FIELD_STATUS].help, "Upload...              ");
  for (int i = 0; i < FIELD_COUNT; ++i) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, i);
  return 1;
}

// Sends the status field alone; the progress and module fields keep their last values.
int UploadMenuSetNewStatus(UploadContext* up, const char* status) {
  ControllerContext* ctx = up->ctx;
  if (ctx == nullptr || status == nullptr) return 0;
  CopyText(ctx->fields.fields[FIELD_STATUS].help, status);
  InterfaceSendLcdvar(ctx, OUTPUT_BOTH, FIELD_STATUS);
  return 1;
}

int UploadMenuSendExitMessage(UploadContext* up, int code) {
  ControllerContext* ctx = up->ctx;
  if (ctx == nullptr) return 0;
  Lcdscreen* s = &ctx->screen;
  LcdscreenInit(s);
  LcdscreenMakeTop(s, Title(up), nullptr);
  for (int line = 2; line < LCD_LINES; ++line) CopyText(s->lines[line], BLANK_LINE);
  LcdscreenMakeBottom(s, nullptr, nullptr, nullptr, nullptr, nullptr, "OK", nullptr, nullptr);
  // An unknown code still gives a usable screen: three blank lines above the OK prompt.
  const bool known = code >= 0 && code < static_cast<int>(sizeof EXIT_MESSAGES / sizeof EXIT_MESSAGES[0]);
  // The array counts from 0: the first text goes to lines[2], the third display line, and the
  // prompt to lines[5], the sixth.
  for (int i = 0; i < 3; ++i) CopyText(s->lines[2 + i], known ? EXIT_MESSAGES[code].lines[i] : BLANK_LINE);
  CopyText(s->lines[5], OK_PROMPT);
  LcdvarInits(&ctx->fields);
  // The upload fields are dropped here, so progress and status can be shown again only after
  // another UploadMenuInit.
  ctx->fields.count = 0;
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return 1;
}

int UploadMenuWaitOKPressed(UploadContext* up) {
  static const int OK_KEY[] = {KEY_F6};
  // F6 is accepted from the panel, the web and the remote side. The result of the wait is not
  // looked at, so the run goes on however the wait ended.
  OperatorWait(up->ctx, WAIT_KEEPS_NOTHING, SOURCE_PANEL | SOURCE_WEB | SOURCE_REMOTE, OK_KEY, 1);
  return 1;
}

// ---- report ----------------------------------------------------------------------------------------------

int UploadLogInit(UploadContext* up) {
  // Opening for writing discards the previous report; the other report functions append. Calling
  // this in the middle of a run would lose its earlier entries.
  FILE* f = PlatformOpenFile(REPORT, "we");
  if (f == nullptr) return 0;
  ReportHeader(f, up->restore ? "Restore to Old Firmware Report for NEBM7200" : "Upload Firmware report for NEBM7200");
  fclose(f);
  UploadSetMode(REPORT, 0);
  if (ToolsIsFileExist(NOTES)) ToolsDeleteFolder(NOTES);  // the notes of the report before
  return 1;
}

// Starts the section of the current object and ends with the "Process result:" heading, so lines
// sent by UploadLogSetMessage afterwards appear beneath it.
int UploadLogSetNewModule(UploadContext* up) {
  const UploadObject* o = up->current;
  if (o == nullptr) return 0;
  char note[128];
  CopyNote(o, note, sizeof note);
  FILE* f = PlatformOpenFile(REPORT, "ae");
  if (f == nullptr) return 0;
  Rule(f, 3);
  fprintf(f, "<DIV align=\"left\">Upload new part (%d/%d)</DIV>\n", up->index, up->count);
  Rule(f, 1);
  // The version object describes the package itself, so it has no module line and its labels speak
  // of the packet.
  if (o->type == UPLOAD_VERSION) {
    EscapedLine(f, "Old Upload packet version: ", o->presentVersion);
    EscapedLine(f, "New Upload packet version: ", o->newVersion);
  } else {
    EscapedLine(f, "Module: ", o->module);
    EscapedLine(f, "Old version: ", o->presentVersion);
    EscapedLine(f, "New version: ", o->newVersion);
  }
  Rule(f, 1);
  fputs("<DIV align=\"left\">Upgrade notes:</DIV>\n", f);
  if (note[0] != '\0') {
    fputs("<IFRAME name=\"iframe\" width=100% src=\"", f);
    HtmlEscapedWrite(f, note);
    fputs("\" ></IFRAME>", f);
  }
  Rule(f, 1);
  fputs("<DIV align=\"left\">Process result:</DIV>\n", f);
  fclose(f);
  return 1;
}

// The text goes into the page as HTML without escaping: pass fixed text, or escape it first. Null
// or empty text adds nothing and counts as success.
int UploadLogSetMessage(const char* text) {
  if (text == nullptr || text[0] == '\0') return 1;
  FILE* f = PlatformOpenFile(REPORT, "ae");
  if (f == nullptr) return 0;
  fprintf(f, "<DIV align=\"left\">%s</DIV>\n", text);
  fclose(f);
  return 1;
}

// Must be the last report call of a run, since a later line would land behind the closing HTML
// tag.
int UploadLogExit() {
  FILE* f = PlatformOpenFile(REPORT, "ae");
  if (f == nullptr) return 0;
  Rule(f, 3);
  fputs("<DIV align=\"left\">End of report.</DIV>\n", f);
  Rule(f, 3);
  fputs("</BODY>\n</HTML>\n", f);
  fclose(f);
  return 1;
}

// ---- runs ------------------------------------------------------------------------------------------------

int UploadInit(UploadContext* up) {
  // Resets the objects and counters but leaves ctx, restore and ftp alone, because the callers set
  // them beforehand and UploadMenuInit at the end reads them.
  up->count = 0;
  for (UploadObject& o : up->objects) UploadObjectInit(&o);
  up->current = nullptr;
  up->index = 0;
  UploadObjectInit(&up->end);
  up->end.type = UPLOAD_EXIT;
  CopyText(up->end.typeName, "EXIT");
  CopyText(up->end.module, "EXIT");
  UploadMenuInit(up);
  return 1;
}

int UploadExit(UploadContext* up) {
  if (ToolsIsFileExist(UPLOAD_ARCH)) ToolsDeleteFolder(UPLOAD_ARCH);
  char version[16];
  // Read now, because the file behind it is deleted further down.
  UploadGetUploadPacketVersion(version, sizeof version);
  if (!up->restore) {
    // Uploading the installed version again only drops the ".tmp" copy. Shifting the files in that
    // case would replace the older restore package with one of the same version.
    if (strcasecmp(version, PACKET_VERSION) == 0) {
      ToolsDeleteFile(UPLOAD_PACKAGE_TMP);
    } else {
      // The package replaced becomes the one a restore brings back, with its digest.
      ToolsDeleteFile(UPLOAD_PACKAGE_OLD);
      ToolsDeleteFile(PACKAGE_OLD_DIGEST);
      if (ToolsIsFileExist(UPLOAD_PACKAGE_TMP) && ToolsCopyFile(UPLOAD_PACKAGE_TMP, UPLOAD_PACKAGE_OLD) == 0) {
        UploadSetMode(UPLOAD_PACKAGE_OLD, 0);
        // The digest is made anew for the kept copy, because a restore passes through the same
        // verification in InstallPackage and needs a digest file to match.
        UploadWriteDigest(UPLOAD_PACKAGE_OLD, PACKAGE_OLD_DIGEST);
      }
      ToolsDeleteFile(UPLOAD_PACKAGE_TMP);
      // The versions move down one place, the older first. With 1.47 installed and 1.50 uploaded,
      // "up_ver_old" becomes 1.47 and then "up_ver" becomes 1.50; the reverse order would lose
      // 1.47.
      ToolsDeleteFile(UP_VER_OLD);
      CopyIfThere(UP_VER, UP_VER_OLD);
      ToolsDeleteFile(UP_VER);
      CopyIfThere(UPLOAD_VER_UPL, UP_VER);
    }
  } else {
    // "up_ver_old" is copied, not moved, so after a restore both files name the same version.
    ToolsDeleteFile(UP_VER);
    CopyIfThere(UP_VER_OLD, UP_VER);
  }
  for (const char* file : {UP_VER, UP_VER_OLD}) UploadSetMode(file, 0);
  ToolsDeleteFile(UPLOAD_VER_UPL);
  // The globals are reloaded from the files, so this must follow the changes above; the next
  // upload compares its version with PACKET_VERSION.
  UploadGetPacketVersion(PACKET_VERSION, sizeof PACKET_VERSION);
  UploadGetOldPacketVersion(PACKET_VERSION_OLD, sizeof PACKET_VERSION_OLD);
  SlavesReInitAll();
  UploadMenuSendExitMessage(up, 3);
  UploadMenuWaitOKPressed(up);
  return 1;
}

int UploadGetAndUnpackArchiv() {
  // The file is opened only to tell "no package" (0) from "package refused" (2), and the stick's
  // state is asked before its path is touched.
  FILE* f = USBState() == 1 ? PlatformOpenFile(USB_PACKAGE, "re") : nullptr;
  if (f == nullptr) return 0;
  fclose(f);
  return InstallPackage(USB_PACKAGE, USB_DIGEST, 1) ? 1 : 2;
}

int UploadGetAndUnpackArchivReverse() {
  FILE* f = PlatformOpenFile(UPLOAD_PACKAGE_OLD, "re");
  if (f == nullptr) return 0;
  fclose(f);
  // keep is 0 because the package being replaced is not to become the next restore copy; no ".tmp"
  // is made, which is how a continued run recognises a restore.
  return InstallPackage(UPLOAD_PACKAGE_OLD, PACKAGE_OLD_DIGEST, 0) ? 1 : 2;
}

namespace {

// An upload of a package on the unit's side (the stick's, or the one kept from before): get gives 0
// when there is none, 1 when it is installed and 2 when it was refused; code names the exit message.
int UploadLocal(ControllerContext* ctx, int reverse, const char* title, int (*get)(), const char* noneLog, int code,
                const char* noneText) {
  UploadContext up;
  RunStart(&up, ctx, reverse, 0, title);
  const int got = get();
  if (got == 0) {
    Log(noneLog, 2);
    Refuse(&up, code, noneText);
  } else if (got == 1) {
    UploadCore(&up);
    UploadExit(&up);
  } else {
    // Refused package: InstallPackage has already written the report line, so only the notice and
    // the key are left. Refuse would add a second line.
    UploadMenuSendExitMessage(&up, code);
    UploadMenuWaitOKPressed(&up);
  }
  UploadLogExit();
  return 1;
}

}  // namespace

int UploadProcess(ControllerContext* ctx) {
  return UploadLocal(ctx, 0, "Starting Usb Upload", UploadGetAndUnpackArchiv, "Unable to get Upload Packet from USB",
                     4, "Error: Bad binary.");
}

int UploadProcessFtp(ControllerContext* ctx) {
  UploadContext up;
  RunStart(&up, ctx, 0, 1, "Starting Ftp Upload");
  const NetworkSettingsRecord& net = NETWORK_SETTINGS;
  // The connection is tested before the download so that a missing network gets its own notice (0)
  // instead of the server failure (6).
  if (ServerPingAddress(net.publicHost, 1) != PING_ANSWERED) {
    Refuse(&up, 0, "Error: No Internet connection.");
    LogF(2, "ping to %s failed", net.publicHost);
    UploadLogExit();
    return 0;
  }
  // Replaces the "Check connection..." status that UploadMenuInit shows for server runs.
  UploadMenuSetNewStatus(&up, "Get upload package...  ");
  // The fetch deletes a file left by an earlier run first: only what comes now can be installed.
  const int fetched = GetWwwFtpServerFile(net.ftpServer, net.ftpUser, net.ftpPassword, FTP_REMOTE, FROM_FTP) &&
                      GetWwwFtpServerFile(net.ftpServer, net.ftpUser, net.ftpPassword, FTP_REMOTE_DIGEST,
                                          FROM_FTP_DIGEST);
  // The digest is fetched only if the package came, so one file may be there without the other;
  // both are removed before the notice.
  if (!fetched || !ToolsIsFileExist(FROM_FTP)) {
    ToolsDeleteFile(FROM_FTP);
    ToolsDeleteFile(FROM_FTP_DIGEST);
    Refuse(&up, 6, "Error: Unable to connect to Server.");
    Log("could not get upl7200 from vskl Server", 2);
    UploadLogExit();
    return 0;
  }
  const int installed = InstallPackage(FROM_FTP, FROM_FTP_DIGEST, 1);
  // The downloads are no longer needed whatever the outcome, since InstallPackage worked on its
  // own staged copy.
  ToolsDeleteFile(FROM_FTP);
  ToolsDeleteFile(FROM_FTP_DIGEST);
  if (!installed) {
    UploadMenuSendExitMessage(&up, 6);
    UploadMenuWaitOKPressed(&up);
    UploadLogExit();
    return 0;
  }
  UploadCore(&up);
  UploadExit(&up);
  UploadLogExit();
  return 1;
}

int UploadProcessReverse(ControllerContext* ctx) {
  return UploadLocal(ctx, 1, "Starting Reverse Upload", UploadGetAndUnpackArchivReverse,
                     "Unable to get Old Upload Packet", 5, "Error: No old Version found on NEB Memory");
}

int UploadStartUpProcess(ControllerContext* ctx) {
  ToolsGetPath("ext/firmware/", PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  // The usual start: no continuation was left behind, so nothing is changed and power is not
  // touched.
  if (!ToolsIsFileExist(UPLOAD_NEWSTART)) return 1;
  ToolsDeleteFile(UPLOAD_DESCRIPTION);
  ToolsCopyFile(UPLOAD_NEWSTART, UPLOAD_DESCRIPTION);
  // Gone before anything of it runs: a controller started again inside this run finds nothing to continue.
  ToolsDeleteFile(UPLOAD_NEWSTART);
  UploadLogSetMessage("Continue upload at start-up.");
  Log("Continue upload at start-up (UploadStartUpProcess)", 1);
  UploadContext up{};
  // The context is set up here instead of through RunStart, because RunStart would begin a new
  // report and erase the entries made before the restart.
  up.ctx = ctx;
  up.restore = ToolsIsFileExist(UPLOAD_PACKAGE_TMP) ? 0 : 1;
  // As in RunStart, EUT power must be off before the modules are initialised and loaded again.
  PowerSet(ctx, POWER_OFF);
  UploadInit(&up);
  SlavesReInitAll();
  UploadCore(&up);
  UploadExit(&up);
  return 1;
}
