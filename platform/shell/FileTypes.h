#pragma once

#include <QString>

// The file types of the store's HKEY_CLASSES_ROOT as the desktop sees them: a shared-mime-info
// package, a handler .desktop file per type made default in mimeapps.list (and in the current desktop's
// own list, where it has one), and the program's icon in the icon theme. File managers and GLib read
// exactly these.
namespace FileTypes {

// The MIME type and the handler's .desktop file name that a type's key (such as "crpfile") gets.
QString MimeType(const QString &typeKey);
QString Handler(const QString &typeKey);

// Puts the program's icon into the user's icon theme when it is not there yet; its icon name.
QString ProgramIcon();

// Publishes the program's types of the store (.x and .crp) whose key is letters and digits and that
// have an open command; anything else in the store is skipped. Refreshes the desktop's caches
// when something changed. Throws EInOutError when a file cannot be written.
void Publish();

// Takes back what Publish and the registration wrote for the program file `program`: its types in
// the classes store, the handlers that start it and their lines in the mimeapps lists; the MIME package
// and the icon (with the theme folders it leaves empty) go once no handler of ours is left.
// Throws EInOutError when a mimeapps list cannot be written.
void Unpublish(const QString &program);

} // namespace FileTypes
