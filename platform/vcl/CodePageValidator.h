#pragma once

#include <QValidator>

// Keeps a line edit's text in the code page, as the editor keeps its own: a character that the
// code page lacks, typed or pasted, becomes "?" at once, where the user sees it.
class CodePageValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};
