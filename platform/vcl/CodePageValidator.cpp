#include "CodePageValidator.h"

#include "CodePageText.h"

#include <algorithm>

QValidator::State CodePageValidator::validate(QString &input, int &pos) const
{
    if (CodePageText::Holds(input))
        return Acceptable;
    const qsizetype before = input.size();
    input = CodePageText::Representable(input);
    // The caret stays behind what was typed, which may have shrunk (a pair of surrogates is one "?").
    pos = int(std::clamp<qsizetype>(pos - (before - input.size()), 0, input.size()));
    return Acceptable;
}
