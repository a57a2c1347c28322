#pragma once

#include "MemoLines.h"
#include "ZeroedArray.h"

#include <QFont>
#include <QRawFont>

#include <cmath>
#include <cstdint>
#include <vector>

// Where the editor's characters stand across a line. Each character has one advance of its own (no
// kerning, no ligatures), a tab goes to the next tab stop, and a control character shows as a box, so a
// line's x positions are running sums. A long line keeps the sum at every Stride-th column, which makes
// any place a short walk away; lines are measured lazily, and in slices by MeasureSome.
class MemoLayout
{
public:
    static constexpr qsizetype Stride = 1024;

    explicit MemoLayout(const MemoLines &lines);

    void SetFont(const QFont &font);
    const QFont &Font() const { return font_; }
    const QRawFont &RawFont() const { return rawFont_; }
    qreal LineHeight() const { return lineHeight_; }
    qreal Ascent() const { return ascent_; }
    qreal AverageAdvance() const { return averageAdvance_; }

    // Positions are kept in 64ths of a pixel, so that long sums stay exact and quick.
    using Fixed = std::int64_t;
    static constexpr qreal Unit = 64;

    qreal Advance(QChar ch) const { return qreal(FixedAdvance(ch)) / Unit; }
    // The glyph of a character in the font itself; 0 for one that another font must draw.
    quint32 Glyph(QChar ch) const;
    static bool ShownAsBox(QChar ch);
    // x after a character that starts at x.
    qreal Next(QChar ch, qreal x) const { return qreal(NextFixed(ch, Fixed(std::llround(x * Unit)))) / Unit; }

    // x of a place, from the line's start.
    qreal X(MemoPos pos);
    // The column whose boundary is nearest to x.
    qsizetype ColumnAt(qsizetype line, qreal x);
    // The last column that starts at or before x, with its x.
    std::pair<qsizetype, qreal> ColumnStartingAt(qsizetype line, qreal x);

    // A line's width once it is measured, an estimate before.
    qreal Width(qsizetype line) const;
    qreal MaxWidth();

    // Measures up to about `characters` characters of lines not yet measured; false once all are.
    bool MeasureSome(qsizetype characters);
    bool AllMeasured() const { return unmeasured_ >= lines_.Count(); }

    void LinesChanged(qsizetype first, qsizetype removed, qsizetype inserted, qsizetype keptColumns);

private:
    struct Marks
    {
        // x at columns 0, Stride, 2 × Stride, ...
        std::vector<Fixed> x{0};
        // The line's width; below 0 until it is measured to its end.
        Fixed width = -1;
    };

    std::int32_t FixedAdvance(QChar ch) const
    {
        const std::int32_t stored = advances_[ch.unicode()];
        return stored ? stored - 1 : MeasureAdvance(ch);
    }
    std::int32_t MeasureAdvance(QChar ch) const;
    Fixed TabStopAfter(Fixed x) const { return (x / tabStop_ + 1) * tabStop_; }
    Fixed NextFixed(QChar ch, Fixed x) const { return ch == u'\t' ? TabStopAfter(x) : x + FixedAdvance(ch); }
    // Measures line `line` until column `upTo` (or its end) is covered by its marks.
    void Extend(qsizetype line, qsizetype upTo);
    Fixed Walk(const QString &text, qsizetype from, qsizetype to, Fixed x) const;
    Fixed Sum(const char16_t *chars, qsizetype count) const;
    std::pair<qsizetype, Fixed> StartingAt(qsizetype line, Fixed x);
    void FindWidest();
    void Widened(qsizetype line, qreal width);

    const MemoLines &lines_;
    // The font asked for, and the one drawn: the same without kerning or shaping.
    QFont requested_;
    QFont font_;
    QRawFont rawFont_;
    qreal lineHeight_ = 0, ascent_ = 0, averageAdvance_ = 1;
    std::int32_t boxAdvance_ = 64;
    Fixed tabStop_ = 512;
    // Advances and glyphs for every UTF-16 unit, each stored plus one, filled as characters are met: 0 is not
    // measured yet. Made by SetFont, which the constructor calls.
    mutable ZeroedArray<std::int32_t> advances_;
    mutable ZeroedArray<quint32> glyphs_;
    std::vector<Marks> marks_;
    // Lines before this one are measured to their ends.
    qsizetype unmeasured_ = 0;
    // The widest line's width, or below 0 until it is looked for; stale while it may be too wide.
    Fixed maxWidth_ = -1;
    qsizetype widestLine_ = 0;
    bool widestStale_ = false;
};
