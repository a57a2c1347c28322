/*
 * Computes character positions and line widths for MemoLines under a font without kerning or
 * shaping, so each UTF-16 unit has one advance, cached per code unit on first use. A line's
 * positions are running sums of advances, tabs jumping to stops; Extend records the sum at every
 * Stride-th column, and X, ColumnAt and StartingAt walk on from the nearest mark. Lines are
 * measured when asked about, or in budgeted slices by MeasureSome, with unmeasured_ ending the
 * measured prefix. LinesChanged keeps one Marks per line after edits, and the widest width is
 * looked for again by FindWidest while stale.
 */
#include "MemoLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

std::int32_t ToFixed(qreal x)
{
    // Example: 10.3 pixels × 64 = 659.2, rounded to 659 units.
    return std::int32_t(std::lround(x * MemoLayout::Unit));
}

} // namespace

MemoLayout::MemoLayout(const MemoLines &lines)
    : lines_(lines)
    , marks_(1)
{
    SetFont(QFont());
}

void MemoLayout::SetFont(const QFont &font)
{
    // A font equal to the one last asked for keeps every cache; the isValid check makes the
    // constructor's first call always run.
    if (rawFont_.isValid() && font == requested_)
        return;
    requested_ = font;
    font_ = font;
    // Every character keeps one advance wherever it stands.
    font_.setKerning(false);
    font_.setStyleStrategy(QFont::StyleStrategy(font_.styleStrategy() | QFont::PreferNoShaping));
    rawFont_ = QRawFont::fromFont(font_);
    const QFontMetricsF metrics(font_);
    // Rounded up to whole pixels, so lines stand at whole-pixel steps.
    lineHeight_ = std::ceil(metrics.lineSpacing());
    ascent_ = metrics.ascent();
    averageAdvance_ = std::max<qreal>(1, metrics.averageCharWidth());
    // A box is as wide as '0', and at least one pixel (64 units).
    boxAdvance_ = std::max(64, ToFixed(metrics.horizontalAdvance(u'0')));
    // A tab stop every 8 average advances: an average of 7 pixels is 448 units, a stop every 3584.
    tabStop_ = 8 * Fixed(ToFixed(averageAdvance_));
    // The caches hold advances of the old font, so they are made anew, every line's marks reset
    // and the widest width forgotten.
    advances_ = ZeroedArray<std::int32_t>(0x10000);
    glyphs_ = ZeroedArray<quint32>(0x10000);
    marks_.assign(std::size_t(lines_.Count()), Marks{});
    unmeasured_ = 0;
    maxWidth_ = -1;
}

bool MemoLayout::ShownAsBox(QChar ch)
{
    const char16_t code = ch.unicode();
    // C0 controls but tab, DEL, C1 controls, and each surrogate half: a character beyond the BMP
    // is two units, measured as two boxes.
    return (code < 0x20 && code != u'\t') || (code >= 0x7F && code <= 0x9F) || ch.isSurrogate();
}

quint32 MemoLayout::Glyph(QChar ch) const
{
    quint32 &stored = glyphs_[ch.unicode()];
    if (!stored) {
        quint32 glyph = 0;
        if (!ShownAsBox(ch) && ch != u'\t') {
            const QList<quint32> indexes = rawFont_.glyphIndexesForString(QString(ch));
            if (!indexes.isEmpty())
                glyph = indexes.front();
        }
        // Stored plus one, so that "no glyph" (0) is remembered as 1 and not looked up again;
        // boxes and tabs get glyph 0.
        stored = glyph + 1;
    }
    return stored - 1;
}

std::int32_t MemoLayout::MeasureAdvance(QChar ch) const
{
    std::int32_t advance = 0;
    if (ShownAsBox(ch)) {
        advance = boxAdvance_;
    } else if (const quint32 glyph = Glyph(ch)) {
        QPointF glyphAdvance;
        rawFont_.advancesForGlyphIndexes(&glyph, &glyphAdvance, 1);
        // Negative advances become 0, so a line's sums never go back.
        advance = std::max(0, ToFixed(glyphAdvance.x()));
    } else {
        // Another font draws it.
        advance = std::max(0, ToFixed(QFontMetricsF(font_).horizontalAdvance(QString(ch))));
    }
    advances_[ch.unicode()] = advance + 1;
    return advance;
}

MemoLayout::Fixed MemoLayout::Sum(const char16_t *chars, qsizetype count) const
{
    // Four sums side by side: the additions do not wait on one another.
    Fixed a = 0, b = 0, c = 0, d = 0;
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4) {
        a += FixedAdvance(QChar(chars[i]));
        b += FixedAdvance(QChar(chars[i + 1]));
        c += FixedAdvance(QChar(chars[i + 2]));
        d += FixedAdvance(QChar(chars[i + 3]));
    }
    // The last count % 4 characters go into a.
    for (; i < count; ++i)
        a += FixedAdvance(QChar(chars[i]));
    return a + b + c + d;
}

MemoLayout::Fixed MemoLayout::Walk(const QString &text, qsizetype from, qsizetype to, Fixed x) const
{
    const QStringView view(text);
    const auto *chars = reinterpret_cast<const char16_t *>(text.constData());
    while (from < to) {
        const qsizetype tab = view.sliced(from, to - from).indexOf(u'\t');
        const qsizetype end = tab < 0 ? to : from + tab;
        x += Sum(chars + from, end - from);
        if (tab < 0)
            break;
        // Example with stops every 448 units: x at 500 after a run goes to (500 / 448 + 1) × 448 =
        // 896.
        x = TabStopAfter(x);
        from = end + 1;
    }
    return x;
}

void MemoLayout::Extend(qsizetype line, qsizetype upTo)
{
    Marks &marks = marks_[std::size_t(line)];
    const QString &text = lines_.At(line);
    const qsizetype length = text.size();
    qsizetype have = qsizetype(marks.x.size() - 1) * Stride;
    // Example: length 3000, upTo 3000 gives need 2048, so marks stand at 0, 1024 and 2048.
    const qsizetype need = std::min(upTo, length) / Stride * Stride;
    Fixed x = marks.x.back();
    for (; have < need; have += Stride) {
        x = Walk(text, have, have + Stride, x);
        marks.x.push_back(x);
    }
    // The width is found only when the request reaches the line's end, by walking the rest past
    // the last mark, and is then reported to Widened.
    if (marks.width < 0 && upTo >= length) {
        marks.width = Walk(text, have, length, x);
        Widened(line, qreal(marks.width) / Unit);
    }
}

qreal MemoLayout::X(MemoPos pos)
{
    const Marks &marks = marks_[std::size_t(pos.line)];
    if (pos.col >= lines_.Length(pos.line) && marks.width >= 0)
        return qreal(marks.width) / Unit;
    Extend(pos.line, pos.col);
    const qsizetype mark = pos.col / Stride;
    // The walk starts at the mark at or before the column: column 2500 starts from mark 2, column
    // 2048, so at most Stride − 1 characters are summed.
    return qreal(Walk(lines_.At(pos.line), mark * Stride, pos.col, marks.x[std::size_t(mark)])) / Unit;
}

std::pair<qsizetype, MemoLayout::Fixed> MemoLayout::StartingAt(qsizetype line, Fixed x)
{
    Marks &marks = marks_[std::size_t(line)];
    // Asks for one more mark at a time until the last one lies past x or the line is measured to
    // its end.
    while (marks.width < 0 && marks.x.back() <= x)
        Extend(line, qsizetype(marks.x.size()) * Stride);
    const auto after = std::upper_bound(marks.x.begin(), marks.x.end(), x);
    // upper_bound finds the first mark past x; the one before it is the last at or before x.
    const qsizetype mark = std::max<qsizetype>(0, (after - marks.x.begin()) - 1);
    const QString &text = lines_.At(line);
    qsizetype col = mark * Stride;
    Fixed at = marks.x[std::size_t(mark)];
    // Steps on while the character's end stays at or before x; with x past the line's end, col
    // becomes the line's length.
    for (; col < text.size(); ++col) {
        const Fixed next = NextFixed(text[col], at);
        if (next > x)
            break;
        at = next;
    }
    return {col, at};
}

std::pair<qsizetype, qreal> MemoLayout::ColumnStartingAt(qsizetype line, qreal x)
{
    // Flooring keeps a point inside a character on that character.
    const auto [col, at] = StartingAt(line, Fixed(std::floor(x * Unit)));
    return {col, qreal(at) / Unit};
}

qsizetype MemoLayout::ColumnAt(qsizetype line, qreal x)
{
    const Fixed target = Fixed(std::llround(x * Unit));
    const auto [col, at] = StartingAt(line, target);
    // Example: a character spans 100 to 164 units and the target is 140: 40 past its start, 24
    // before its end, so the next column wins.
    if (col < lines_.Length(line) && target - at > NextFixed(lines_.At(line)[col], at) - target)
        return col + 1;
    return col;
}

qreal MemoLayout::Width(qsizetype line) const
{
    const Marks &marks = marks_[std::size_t(line)];
    if (marks.width >= 0)
        return qreal(marks.width) / Unit;
    const qsizetype have = qsizetype(marks.x.size() - 1) * Stride;
    // Unmeasured: the marked part plus the average advance for each remaining character.
    return qreal(marks.x.back()) / Unit + qreal(lines_.Length(line) - have) * averageAdvance_;
}

qreal MemoLayout::MaxWidth()
{
    if (maxWidth_ < 0)
        FindWidest();
    return qreal(maxWidth_) / Unit;
}

void MemoLayout::FindWidest()
{
    qreal widest = 0;
    widestLine_ = 0;
    // Unmeasured lines take part with their estimates.
    for (qsizetype line = 0; line < lines_.Count(); ++line)
        if (const qreal width = Width(line); width > widest)
            widest = width, widestLine_ = line;
    maxWidth_ = Fixed(std::ceil(widest * Unit));
    widestStale_ = false;
}

void MemoLayout::Widened(qsizetype line, qreal width)
{
    // Until MaxWidth first looks, there is no widest width to keep up.
    if (maxWidth_ < 0)
        return;
    const Fixed fixed = Fixed(std::ceil(width * Unit));
    // A narrower widest line leaves the bound possibly too wide, since another line may now be
    // widest.
    if (fixed > maxWidth_)
        maxWidth_ = fixed, widestLine_ = line;
    else if (line == widestLine_ && fixed < maxWidth_)
        widestStale_ = true;
}

bool MemoLayout::MeasureSome(qsizetype characters)
{
    // The budget is at least Stride; each line costs its characters plus one, so even empty lines
    // use it up.
    qsizetype budget = std::max(characters, Stride);
    while (unmeasured_ < lines_.Count() && budget > 0) {
        Marks &marks = marks_[std::size_t(unmeasured_)];
        if (marks.width < 0) {
            const qsizetype have = qsizetype(marks.x.size() - 1) * Stride;
            const qsizetype upTo = std::min(lines_.Length(unmeasured_), have + budget);
            Extend(unmeasured_, upTo);
            budget -= upTo - have + 1;
        }
        // A line counts as done only when measured to its end, which for a long line may take
        // several calls.
        if (marks.width >= 0)
            ++unmeasured_;
    }
    // The widest line got narrower or went: looked for again once, when all is measured.
    if (AllMeasured() && widestStale_)
        FindWidest();
    return !AllMeasured();
}

void MemoLayout::LinesChanged(qsizetype first, qsizetype removed, qsizetype inserted, qsizetype keptColumns)
{
    // The first line's marks before the change stay true; lines in place of others are reused where
    // they stand, so that an edit within a line moves no other line's marks.
    Marks &kept = marks_[std::size_t(first)];
    // Marks up to keptColumns stay: keptColumns 2100 keeps three (0, 1024, 2048); the width is
    // measured again.
    kept.x.resize(std::min(kept.x.size(), std::size_t(keptColumns / Stride + 1)));
    kept.width = -1;
    const qsizetype common = std::min(removed, inserted);
    // Lines replaced by others are reset where they stand; only the difference is erased or
    // inserted after them.
    for (qsizetype line = first + 1; line < first + common; ++line)
        marks_[std::size_t(line)] = Marks{};
    const auto end = marks_.begin() + first + common;
    if (removed > inserted)
        marks_.erase(end, end + (removed - inserted));
    else if (inserted > removed)
        marks_.insert(end, std::size_t(inserted - removed), Marks{});
    // Measuring in slices goes back to the first changed line.
    unmeasured_ = std::min(unmeasured_, first);
    // The widest width so far stays a bound until the measuring is done; no edit looks at every line.
    if (maxWidth_ < 0)
        return;
    // The first line stays and tells its width once measured; of the others, a widest one that
    // went leaves the bound stale.
    if (widestLine_ >= first + removed)
        widestLine_ += inserted - removed;
    else if (widestLine_ > first)
        widestStale_ = true, widestLine_ = first;
    // Estimates only raise the bound; a line tells its true width once measured.
    for (qsizetype line = first; line < first + inserted; ++line)
        if (const Fixed estimate = Fixed(std::ceil(Width(line) * Unit)); estimate > maxWidth_)
            maxWidth_ = estimate, widestLine_ = line;
}
