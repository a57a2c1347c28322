#pragma once

#include <QString>

#include <cstdint>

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

// The value deciphered, or stored enciphered. Always whole, whatever the main window's stop flag
// says, and without letting the message loop run: the writers run inside a focus change or a key.
QString Read(TRegIniFile &store, const QString &name, KeyTriple key);
void Write(TRegIniFile &store, const QString &name, const QString &text, KeyTriple key);

// The X-Mailer of sent messages: the setting "XMailer", by default this program and its version.
QString XMailer();

} // namespace MailSettings
