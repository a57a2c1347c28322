#pragma once

#include "Exceptions.h"

#include <QString>

// The platform's conversion of a text to a whole number: leading spaces, a sign, decimal digits or
// "$" and hexadecimal digits. Anything else raises "'%s' is not a valid integer value".
int StrToInt(const QString &S);

// The system's words for an error number (errno), in the user's language.
QString SysErrorMessage(int ErrorCode);
