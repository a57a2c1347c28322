#pragma once

#include <QString>

#include <cstdint>

class QLineEdit;
class TRegIniFile;

// The mail windows' stored edits: each value enciphered with the main window's text cipher under a
// key triple of its window, in the product key Software\Quorvelix.
namespace MailSettings {

struct KeyTriple
{
    std::uint8_t Key1, Key2, Key3;
};

// The triples are settings ("SendSettingsKey", "ReceiveSettingsKey": three numbers), the built-in
// ones when missing or out of range. They stay clear of key 2 of 7 with key 1 above 32, under which
// the cipher gives a character 0 that a stored string would end at.
KeyTriple SendSettingsKey();
KeyTriple ReceiveSettingsKey();

// The value deciphered; the store is read before the cipher lets the message loop run.
QString Read(TRegIniFile &store, const QString &name, KeyTriple key);
// Stores the edit's text under `name`. The cipher lets the message loop run: a change of the edit
// meanwhile stores its own text, so this one is dropped, and a store that a close released
// meanwhile is opened again for the write, which then still lands.
void Write(TRegIniFile *const &store, const QString &name, const QLineEdit &edit, KeyTriple key);

// The X-Mailer of sent messages: the setting "XMailer", by default this program and its version.
QString XMailer();

} // namespace MailSettings
