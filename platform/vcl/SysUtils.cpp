/*
 * Parses whole numbers in the platform's form and turns error numbers into the C library's text
 * for them; StrToInt throws EConvertError on any text it does not take.
 */
#include "SysUtils.h"

#include <climits>
#include <cstring>

namespace {

// -1 for anything that is not a hexadecimal digit; the base check then also rejects "a" to "f" in
// a decimal number.
int DigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

// Only spaces are skipped, and nothing may follow the digits. Example: " -$1F" skips the space,
// takes the minus, switches to base 16 and reads 31, giving -31. A sign or "$" with no digits
// after it throws.
int StrToInt(const QString &S)
{
    qsizetype i = 0;
    while (i < S.size() && S[i] == u' ')
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == u'-' || S[i] == u'+'))
        negative = S[i++] == u'-';
    int base = 10;
    if (i < S.size() && S[i] == u'$')
        base = 16, ++i;
    if (i >= S.size())
        throw EConvertError::NotAnInteger(S.toStdString());
    long long value = 0;
    for (; i < S.size(); ++i) {
        const int digit = DigitValue(S[i]);
        if (digit < 0 || digit >= base)
            throw EConvertError::NotAnInteger(S.toStdString());
        value = value * base + digit;
        // The bound is one above INT_MAX so the magnitude of INT_MIN gets through, and checking at
        // every digit keeps `value` from overflowing. "-2147483648" passes and becomes INT_MIN;
        // "2147483648" passes here but fails the range check below.
        if (value > 1LL + INT_MAX)
            throw EConvertError::NotAnInteger(S.toStdString());
    }
    value = negative ? -value : value;
    if (value < INT_MIN || value > INT_MAX)
        throw EConvertError::NotAnInteger(S.toStdString());
    return int(value);
}

QString SysErrorMessage(int ErrorCode)
{
    return QString::fromLocal8Bit(std::strerror(ErrorCode));
}
