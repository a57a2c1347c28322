#pragma once

#include <QByteArrayView>

namespace MailMessage {

// Whether every byte is 7-bit.
inline bool Ascii(QByteArrayView bytes)
{
    for (char byte : bytes)
        if (uchar(byte) > 0x7F)
            return false;
    return true;
}

} // namespace MailMessage
