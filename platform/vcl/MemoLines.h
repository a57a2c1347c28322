#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <functional>
#include <vector>

// A place in the editor's text: a line and a column in it, both counted from 0.
struct MemoPos
{
    qsizetype line = 0;
    qsizetype col = 0;
    auto operator<=>(const MemoPos &) const = default;
};

// The editor's text as lines without their line breaks; there is always at least one line. Offsets
// count a line break as the two characters CR LF, as the text is given out. A line is a QString of its
// own, so a long line is handed out and taken in without a copy.
class MemoLines
{
public:
    MemoLines();

    // Whether the text holds a CR or an LF; one pass, quick on megabytes.
    static bool HasLineBreak(QStringView text);

    qsizetype Count() const { return qsizetype(lines_.size()); }
    const QString &At(qsizetype line) const { return lines_[std::size_t(line)]; }
    qsizetype Length(qsizetype line) const { return At(line).size(); }
    MemoPos End() const { return {Count() - 1, Length(Count() - 1)}; }
    // The whole length with CR LF line breaks.
    qsizetype TotalLength() const { return characters_ + 2 * (Count() - 1); }

    qsizetype Offset(MemoPos pos) const;
    // The place of an offset; one inside a CR LF pair, or past the end, is taken back to the line's end.
    MemoPos PosAt(qsizetype offset) const;
    MemoPos Clamp(MemoPos pos) const;

    // The text between two places, with CR LF line breaks, or with `lineBreak` between the lines.
    QString Text(MemoPos from, MemoPos to, QStringView lineBreak = u"\r\n") const;

    // Replaces the text between two places; CR LF, CR and LF all break lines. Returns the end of the
    // new text.
    MemoPos Replace(MemoPos from, MemoPos to, const QString &text);
    // Replaces everything by these lines.
    void SetAll(std::vector<QString> lines);

    // The lines of a text: CR LF, CR and LF each end one. A text without line breaks comes back as it
    // is, not copied. `between` runs between slices of a few milliseconds of work.
    static std::vector<QString> Split(const QString &text, const std::function<void()> &between = {});

    // Where Ctrl+Right and Ctrl+Left go, and the word (or run of spaces, or sign) that a double click
    // selects.
    MemoPos NextWord(MemoPos pos) const;
    MemoPos PreviousWord(MemoPos pos) const;
    std::pair<MemoPos, MemoPos> WordAt(MemoPos pos) const;

    // Told after every change: lines [first, first + removed) were replaced by `inserted` lines, of
    // which the first keeps its old characters before column `keptColumns`.
    std::function<void(qsizetype first, qsizetype removed, qsizetype inserted, qsizetype keptColumns)> changed;

private:
    void Changed(qsizetype first, qsizetype removed, qsizetype inserted, qsizetype keptColumns);
    void UpdateStarts(qsizetype upTo) const;

    std::vector<QString> lines_;
    qsizetype characters_ = 0;
    // starts_[i] is line i's offset, known for i below startsKnown_.
    mutable std::vector<qsizetype> starts_;
    mutable qsizetype startsKnown_ = 0;
};
