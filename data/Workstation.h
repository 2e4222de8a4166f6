#pragma once
// Services that identify the workstation and handle its working files and keyboard.
#include "data/Error.h"
#include <QString>

namespace galloran
{

// A workstation service that cannot do its work ("Computer name not detected", a
// temporary folder that is not safe to use).
class WorkstationError : public Error
{
public:
    using Error::Error;
};

// The host's short name (up to the first "."). Throws WorkstationError
// "Computer name not detected" when the system reports none.
QString GetLocalComputerName();

// The canonical name the host resolver gives for the local host name (the name of its
// address record, as getaddrinfo's AI_CANONNAME reports it); the local host name itself
// when the resolver knows none.
QString GetResolvedLocalHostName();

// The user's temporary folder, ending with "/": where the site files ("AppLogin.INI",
// "QYCUSTOM.ini", "QRLDLL.ini"), the spreadsheet export and the prints' working folders
// live. The first of these that is a real folder of this user which nobody else may
// write to:
//  1. $TMPDIR itself;
//  2. "galloran/" in the user's runtime folder: $XDG_RUNTIME_DIR, or /run/user/<uid>
//     when the variable is unset (a job started by cron has no variable, but while the
//     user is logged in it meets the window's folder there);
//  3. "galloran/tmp/" in the user's cache folder ($XDG_CACHE_HOME, default ~/.cache),
//     for a machine without runtime folders and a job started while nobody is logged in;
//  4. a folder of this process alone with an unguessable name ("galloran-<user>-XXXXXX",
//     mkdtemp) in $TMPDIR or /tmp, removed when the process ends.
// The folders of 2 and 3 are created with mode 0700. A name in a folder that others may
// write to is never taken as it is found, so a folder another user made first is passed
// by and never stops the program. Throws WorkstationError only when not even the folder
// of 4 can be made.
QString GetTempDir();

// A private folder for one piece of work, such as one print's working files: made with
// an unguessable name ("<prefix>-<process id>-XXXXXX", mode 0700) in GetTempDir() and
// removed with everything in it when the object goes. Two prints at the same time, in
// one process or in two, each have their own. Folders of this kind that a process left
// behind when it ended without removing them (a crash) are removed when a new one is
// made, once their process is gone and they are an hour old. Throws WorkstationError
// when the folder cannot be made.
class WorkFolder
{
    Q_DISABLE_COPY_MOVE(WorkFolder)
public:
    explicit WorkFolder(const QString& prefix = QStringLiteral("print"));
    ~WorkFolder();
    const QString& path() const { return m_path; } // ends with "/"
    // Writes the file `name` in this folder, replacing it. No one else can make a name in
    // a folder of mode 0700, so the file is written in place (never through a link at the
    // name): one open instead of a new file and a rename. Not waited onto the disk (the
    // print reads it back and the folder goes when the print ends). False with the reason
    // in *error when it fails.
    bool writeFile(const QString& name, const QByteArray& bytes, QString* error = nullptr) const;

private:
    QString m_path;
};

// Writes a whole file without ever following a link at `path`: the bytes go into a new
// file beside it (mode 0600, or the mode of the regular file it replaces), which is then
// renamed over `path`. A link planted under the name is replaced, its target untouched.
// False with the reason in *error when it fails; `path` is then unchanged.
// FileSync::ToDisk waits until the bytes are on the disk before the rename (settings, a
// user's files); FileSync::None is for a print's working files in its own temporary
// folder, which are read back by the same process and go when the print ends: waiting
// for the disk there cost a few milliseconds per file and kept nothing safer.
enum class FileSync { ToDisk, None };
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                        FileSync sync = FileSync::ToDisk);
// The two halves for writers that need a file name: a new empty file (mode 0600) with a
// unique name in the folder of `path` (throws WorkstationError), and the rename of a
// finished file over `path` (false with the reason; `from` is removed either way).
QString CreatePrivateFileBeside(const QString& path);
bool ReplaceFileWith(const QString& from, const QString& path, QString* error = nullptr);

// The program's configuration folder, ending with "/": $XDG_CONFIG_HOME/galloran/
// (default ~/.config/galloran/). Not created here.
QString GetConfigDir();
// Full path of the connection settings file "Kitchen-WIN32.INI" in GetConfigDir().
QString DefaultConnectionIniFile();

// Deletes the files that match a path whose last part is a mask ("*" any run of
// characters, "?" one character, compared without regard to case). Folders, "." and
// ".." are never deleted. False when nothing matches or when a delete fails (the
// deletion stops there); true when every matching file was deleted.
bool DeleteMatchingFiles(const QString& pathWithMask);

// Switches the keyboard between the Thai ("THAI", any case) and the US English layout
// (any other word). Linux desktops keep layouts per session, so this only records the
// choice; CurrentKeyboardLayout() gives the last one ("0000041e" or "00000409").
void SetKeyboardLanguage(const QString& language);
QString CurrentKeyboardLayout();

} // namespace galloran
