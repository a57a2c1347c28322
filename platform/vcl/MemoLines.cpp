/*
 * Holds an editor's text as a vector of lines without their breaks, with offsets that count each
 * break as CR LF. Replace and SetAll are the only edits; each ends in Changed, which drops the
 * cached line starts from the first touched line on and then tells the `changed` listener. Offset
 * and PosAt fill those starts lazily through UpdateStarts, only as far as a call needs. Split
 * turns any text into lines, and the word moves sort characters into spaces, word characters and
 * signs.
 */
#include "MemoLines.h"

#include <algorithm>
#include <cstring>

namespace {

// Inserts into the room at the line's end, moving only what follows: QString's own insert at the
// start would want room before the text and copy the whole line to get it.
void InsertInPlace(QString &line, qsizetype at, const QString &text)
{
    const qsizetype size = line.size();
    line.resize(size + text.size());
    QChar *chars = line.data();
    // Example: line "abef", at 2, text "cd": the resize makes room for 6, memmove shifts "ef" from
    // 2..3 to 4..5, and the copy fills 2..3, giving "abcdef".
    std::memmove(chars + at + text.size(), chars + at, std::size_t(size - at) * sizeof(QChar));
    std::copy(text.cbegin(), text.cend(), chars + at);
}

// A word move or a double click stops where one kind of character gives way to another.
enum class Kind { Space, Word, Sign };

// The underscore counts as a word character, so "a_b" is one word.
Kind KindOf(QChar ch)
{
    if (ch.isSpace())
        return Kind::Space;
    if (ch.isLetterOrNumber() || ch == u'_')
        return Kind::Word;
    return Kind::Sign;
}

} // namespace

// Slices in which HasLineBreak finds no CR or LF are skipped without a per-character look;
// `start`, where the current line began, carries across slices.
std::vector<QString> MemoLines::Split(const QString &text, const std::function<void()> &between)
{
    // Slices of the text, so that `between` runs every few milliseconds of work.
    constexpr qsizetype Slice = 1 << 16;
    const QStringView view(text);
    std::vector<QString> lines;
    qsizetype start = 0;
    for (qsizetype from = 0; from < view.size(); from += Slice) {
        // No call before the first slice.
        if (between && from > 0)
            between();
        const qsizetype end = std::min(view.size(), from + Slice);
        if (!HasLineBreak(view.sliced(from, end - from)))
            continue;
        // When a CR ends one slice and its LF begins the next, `at` already stepped over that LF
        // and `start` lies past it, so the next slice resumes after it and the pair stays one
        // break.
        for (qsizetype at = std::max(from, start); at < end; ++at) {
            const QChar ch = view[at];
            if (ch != u'\r' && ch != u'\n')
                continue;
            lines.push_back(text.mid(start, at - start));
            // CR LF is one break, and a lone CR or LF is one each: "a\r\nb\rc" gives "a", "b",
            // "c".
            if (ch == u'\r' && at + 1 < view.size() && view[at + 1] == u'\n')
                ++at;
            start = at + 1;
        }
    }
    // A text without line breaks is shared, not copied.
    lines.push_back(start == 0 ? text : text.mid(start));
    return lines;
}

bool MemoLines::HasLineBreak(QStringView text)
{
    // Blocks of a fixed length, which the compiler turns into vector compares.
    constexpr qsizetype Block = 64;
    // QChar is a 16-bit UTF-16 unit, so the data reads as char16_t.
    const auto *chars = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i + Block <= size; i += Block) {
        bool found = false;
        // The flag is ORed over the whole block with no exit inside it, so the inner loop has no
        // branch.
        for (qsizetype k = 0; k < Block; ++k)
            found |= (chars[i + k] == u'\r') | (chars[i + k] == u'\n');
        if (found)
            return true;
    }
    // The tail shorter than a block is checked one character at a time.
    for (; i < size; ++i)
        if (chars[i] == u'\r' || chars[i] == u'\n')
            return true;
    return false;
}

// One empty line: the text is never without a line.
MemoLines::MemoLines()
    : lines_(1)
{}

// Each start is the one before plus that line's length plus 2 for CR LF; for lines "ab", "", "c"
// the starts are 0, 4, 6. Only entries from startsKnown_ to upTo are computed, and upTo must be a
// valid line.
void MemoLines::UpdateStarts(qsizetype upTo) const
{
    // Resizing keeps the known prefix when the line count changed; the entries from startsKnown_
    // on are rewritten below.
    starts_.resize(lines_.size());
    for (qsizetype i = startsKnown_; i <= upTo; ++i)
        starts_[std::size_t(i)] = (i == 0) ? 0 : starts_[std::size_t(i - 1)] + Length(i - 1) + 2;
    // A call for an earlier line never shrinks the known range.
    startsKnown_ = std::max(startsKnown_, upTo + 1);
}

qsizetype MemoLines::Offset(MemoPos pos) const
{
    UpdateStarts(pos.line);
    // The column is added unchecked; the place must already be within the text.
    return starts_[std::size_t(pos.line)] + pos.col;
}

MemoPos MemoLines::PosAt(qsizetype offset) const
{
    if (offset <= 0)
        return {};
    UpdateStarts(Count() - 1);
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const qsizetype line = (next - starts_.begin()) - 1;
    return {line, std::min(offset - starts_[std::size_t(line)], Length(line))};
}

// A line before the first goes to the start, one past the last to the end, and the column is held
// within the line.
MemoPos MemoLines::Clamp(MemoPos pos) const
{
    if (pos.line < 0)
        return {};
    if (pos.line >= Count())
        return End();
    return {pos.line, std::clamp<qsizetype>(pos.col, 0, Length(pos.line))};
}

// `from` must not come after `to`. The size is added up first, so the result is allocated once:
// lines "abc", "de", "fg" from {0,1} to {2,1} give 2 + 1 + 2 + 2*2 = 9 characters,
// "bc\r\nde\r\nf".
QString MemoLines::Text(MemoPos from, MemoPos to, QStringView lineBreak) const
{
    if (from.line == to.line)
        return At(from.line).mid(from.col, to.col - from.col);
    qsizetype size = Length(from.line) - from.col + to.col;
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        size += Length(line);
    size += (to.line - from.line) * lineBreak.size();
    QString text;
    text.reserve(size);
    text += QStringView(At(from.line)).mid(from.col);
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        text += lineBreak, text += At(line);
    text += lineBreak;
    text += QStringView(At(to.line)).left(to.col);
    return text;
}

MemoPos MemoLines::Replace(MemoPos from, MemoPos to, const QString &text)
{
    // The replaced lines' lengths leave characters_ here, and the new lines' lengths are added
    // back below.
    std::vector<QString> pieces = Split(text);
    const qsizetype removed = to.line - from.line + 1;
    for (qsizetype line = from.line; line <= to.line; ++line)
        characters_ -= Length(line);
    // One piece and one line means the edit lies within the line `from.line`.
    if (pieces.size() == 1 && removed == 1) {
        // Typing and deleting within a line: the line changes in place.
        QString &line = lines_[std::size_t(from.line)];
        if (to.col > from.col)
            line.remove(from.col, to.col - from.col);
        if (!text.isEmpty())
            InsertInPlace(line, from.col, text);
        characters_ += Length(from.line);
        // Only this line changed: one line replaced by one, with the columns before from.col kept.
        Changed(from.line, 1, 1, from.col);
        return {from.line, from.col + text.size()};
    }
    // Taken before the tail of `to.line` is appended below, so it measures only the new text.
    // Example: "hello" with "X\nYZ" put at column 2 gives pieces "heX" and "YZllo", lastLength 2,
    // and the returned end {1, 2}.
    const qsizetype lastLength = pieces.back().size();
    pieces.front().prepend(QStringView(At(from.line)).left(from.col));
    pieces.back() += QStringView(At(to.line)).mid(to.col);
    for (const QString &piece : pieces)
        characters_ += piece.size();
    const auto first = lines_.begin() + from.line;
    // The removed lines are erased and the pieces moved in at the same index, so lines before
    // from.line keep their places.
    lines_.erase(first, first + removed);
    lines_.insert(lines_.begin() + from.line, std::make_move_iterator(pieces.begin()),
                  std::make_move_iterator(pieces.end()));
    const qsizetype inserted = qsizetype(pieces.size());
    Changed(from.line, removed, inserted, from.col);
    // With one piece the new text began at from.col on the same line; otherwise the end column
    // counts from the start of the last new line.
    return {from.line + inserted - 1, inserted == 1 ? from.col + lastLength : lastLength};
}

void MemoLines::SetAll(std::vector<QString> lines)
{
    const qsizetype removed = Count();
    // An empty vector becomes one empty line, keeping the text at least one line.
    lines_ = lines.empty() ? std::vector<QString>(1) : std::move(lines);
    characters_ = 0;
    for (const QString &line : lines_)
        characters_ += line.size();
    // Reported as all old lines replaced by all new ones, with no columns kept.
    Changed(0, removed, Count(), 0);
}

void MemoLines::Changed(qsizetype first, qsizetype removed, qsizetype inserted, qsizetype keptColumns)
{
    // A line's start depends only on the lines before it, so the start of `first` stays valid and
    // only later ones are recomputed. It is lowered before the listener runs, so a listener that
    // asks for offsets gets fresh ones.
    startsKnown_ = std::min(startsKnown_, first + 1);
    if (changed)
        changed(first, removed, inserted, keptColumns);
}

MemoPos MemoLines::NextWord(MemoPos pos) const
{
    const QString &line = At(pos.line);
    // At a line's end the move goes to the start of the next line, or stays put at the text's end.
    if (pos.col >= line.size())
        return pos.line + 1 < Count() ? MemoPos{pos.line + 1, 0} : pos;
    qsizetype col = pos.col;
    const Kind kind = KindOf(line[col]);
    // Skips the run of the kind under the place, then any spaces: in "ab, cd" column 0 goes to 2
    // (the comma), and column 2 goes to 4.
    if (kind != Kind::Space)
        while (col < line.size() && KindOf(line[col]) == kind)
            ++col;
    while (col < line.size() && KindOf(line[col]) == Kind::Space)
        ++col;
    return {pos.line, col};
}

MemoPos MemoLines::PreviousWord(MemoPos pos) const
{
    if (pos.col == 0)
        return pos.line > 0 ? MemoPos{pos.line - 1, Length(pos.line - 1)} : pos;
    const QString &line = At(pos.line);
    qsizetype col = pos.col;
    // Spaces before the place are skipped first, then the run of the kind before them, so the move
    // lands on the start of the previous word or sign run.
    while (col > 0 && KindOf(line[col - 1]) == Kind::Space)
        --col;
    if (col == 0)
        return {pos.line, 0};
    const Kind kind = KindOf(line[col - 1]);
    while (col > 0 && KindOf(line[col - 1]) == kind)
        --col;
    return {pos.line, col};
}

std::pair<MemoPos, MemoPos> MemoLines::WordAt(MemoPos pos) const
{
    const QString &line = At(pos.line);
    if (line.isEmpty())
        return {pos, pos};
    // A place at or past the line's end takes the last character. Example: "ab  cd" at column 3 is
    // a space, so the run is columns 2 to 4.
    const qsizetype at = std::min(pos.col, line.size() - 1);
    const Kind kind = KindOf(line[at]);
    qsizetype start = at, end = at + 1;
    while (start > 0 && KindOf(line[start - 1]) == kind)
        --start;
    while (end < line.size() && KindOf(line[end]) == kind)
        ++end;
    return {{pos.line, start}, {pos.line, end}};
}
