// Where each figure of the premium companions stands on her sheets, how it is placed in the
// 512 × 1024 layout space (the still picture at twice its resolution), the head point of
// every companion, and the integrity test of the premium sheets.
#pragma once

#include "core/muse_character.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace pellwick {

// One figure of a sheet mapped into the layout space.
struct SpritePoseLayout {
    QRectF sourceRect;                // sheet pixels
    std::vector<QRectF> exclusions;   // sheet pixels left out (parts of a neighbouring figure)
    std::optional<double> fixedScale; // sheet pixels to layout units; none fits 480 × 992

    SpritePoseLayout() = default;
    explicit SpritePoseLayout(QRectF sourceRect, std::vector<QRectF> exclusions = {},
                              std::optional<double> fixedScale = std::nullopt)
        : sourceRect(sourceRect), exclusions(std::move(exclusions)), fixedScale(fixedScale) {}

    double scale() const;
    // Centred horizontally, standing on the line y = 1008.
    QRectF destination() const;
    QPointF point(QPointF sheetPoint) const;
    // Half-open test: left and top edges inside, right and bottom edges outside.
    bool excludes(double x, double y) const;
};

// Half-open containment of a point in a rectangle.
bool containsHalfOpen(const QRectF& rect, double x, double y);

struct PremiumCharacterArt {
    SpritePoseLayout layout;
    std::vector<QPointF> eyes;  // two, sheet pixels
    QPointF hand;
    QPointF hair;

    QPointF head() const;      // midpoint of the eyes, sheet pixels
    QRectF faceRect() const;   // 140 × 150 around the head, sheet pixels
    // The destination grown by 8 units, inside the layout space, in picture pixels rounded
    // outwards.
    QRectF presentationCrop() const;

    // The pose with the scale that gives every pose of the companion the same face size.
    static PremiumCharacterArt info(MuseCharacter character, int pose);
    // The pose as drawn on the sheet, fitted automatically (no fixed scale).
    static PremiumCharacterArt rawInfo(MuseCharacter character, int pose);
    static QSizeF presentationSize(MuseCharacter character, int pose, QSizeF available);
};

namespace MuseCharacters {
// The head point in layout space; poses outside 0…3 are clamped.
QPointF headCenter(MuseCharacter character, int pose);
}  // namespace MuseCharacters

// Checks that a premium sheet is the one the program ships.
namespace PremiumArtworkVerifier {
// Companion raw value to lowercase hexadecimal SHA-256 of her stage 2–4 sheet file.
using DigestTable = std::map<QString, QString>;
const DigestTable& shippedDigests();

bool accepts(const QByteArray& data, MuseCharacter character);
bool accepts(const QByteArray& data, MuseCharacter character, const DigestTable& digests);
bool acceptsDimensions(int width, int height, MuseCharacter character);
}  // namespace PremiumArtworkVerifier

}  // namespace pellwick
