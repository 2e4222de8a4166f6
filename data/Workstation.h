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

// The user's temporary folder, ending with "/". $TMPDIR when it is set and is a real
// folder that this user owns and nobody else may write to; when $TMPDIR is shared (a
// link, another owner, writable by group or others, as /tmp is), the private folder
// "galloran-<user name>" inside it; without a usable $TMPDIR the private folder under
// /tmp. A private folder is created with mode 0700. Throws WorkstationError when that
// folder is not a real folder (a link, a file), belongs to another user, or may be
// written by others.
QString GetTempDir();
// The private folder "galloran-<user name>/" under `base`, made or checked as GetTempDir does.
QString PrivateTempDirUnder(const QString& base);

// Writes a whole file without ever following a link at `path`: the bytes go into a new
// file beside it (mode 0600, or the mode of the regular file it replaces), which is then
// renamed over `path`. A link planted under the name is replaced, its target untouched.
// False with the reason in *error when it fails; `path` is then unchanged.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);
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
