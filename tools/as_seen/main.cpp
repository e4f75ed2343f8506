// pellwick_as_seen --resources DIR --out FILE
//
// Draws every companion in every mood the way a user meets her, through the program's own
// views: the tray icon at its sizes on a light and a dark panel (the 18 px icon enlarged too,
// and the 22 px icon with the percentage below her, both enlarged), the floating companion at
// her scales on a light and a dark desktop, the companions page's card and the detail view's
// four stages. Nothing is scaled here except the enlarged icons.
#include "art/character_artwork_store.h"
#include "art/character_views.h"
#include "art/pet_motion_player.h"
#include "art/pet_pose_art.h"
#include "art/pet_prop_store.h"
#include "art/picture_scaling.h"
#include "art/system_symbols.h"
#include "companion/compact_pet_content.h"
#include "core/app_settings.h"
#include "core/muse_character.h"
#include "core/thermal_mood.h"
#include "platform/key_value_store.h"
#include "platform/resource_bundle.h"
#include "platform/scheduler.h"
#include "settings_window/companion_detail_sheet.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/companions_page.h"
#include "settings_window/pixel_art_view.h"
#include "tray/menu_bar_status_label.h"

#include <QApplication>
#include <QFont>
#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <memory>

using namespace pellwick;

namespace {

const QColor sheetColour(46, 48, 58);
const QColor labelColour(236, 236, 244);
// A light and a dark panel or desktop.
const QColor backgrounds[2] = {QColor(0xf0, 0xf0, 0xf0), QColor(0x1e, 0x1e, 0x1e)};
constexpr int traySizes[] = {16, 18, 22, 24, 32, 48};
constexpr int enlarge = 4;
constexpr double floatingScales[] = {0.7, 1.0, 2.0};

QImage grabbed(QWidget& widget)
{
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    return widget.grab().toImage();
}

class Sheet {
public:
    explicit Sheet(const QString& resources)
        : bundle_(resources),
          artwork_(bundle_, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); }),
          symbols_(bundle_),
          settings_(defaults_),
          props_(scheduler_, bundle_),
          motion_(scheduler_, bundle_, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); },
                  [] {}),
          poses_(bundle_)
    {
    }

    QImage draw()
    {
        std::vector<QImage> blocks;
        for (MuseCharacter c : MuseCharacters::allCases())
            blocks.push_back(block(c));
        int width = 0;
        int height = 30;
        for (const QImage& b : blocks) {
            width = std::max(width, b.width());
            height += b.height();
        }
        QImage sheet(width + 16, height, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(sheetColour);
        QPainter p(&sheet);
        p.setFont(font());
        p.setPen(labelColour);
        p.drawText(QRect(8, 4, sheet.width() - 16, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("As seen, through the program's views. Tray 16/18/22/24/32/48 px, 18 px enlarged "
                                  "4x and 22 px with the percentage enlarged 4x; floating companion at scale 1 per mood, then cool at 0.7 and 2; companions page "
                                  "card; detail view per stage. Light #f0f0f0 and dark #1e1e1e backgrounds. Moods: cool, "
                                  "warm, hot, overload."));
        int y = 30;
        for (const QImage& b : blocks) {
            p.drawImage(8, y, b);
            y += b.height();
        }
        return sheet;
    }

private:
    static QFont font()
    {
        QFont f;
        f.setPixelSize(12);
        return f;
    }

    QImage trayRow(MuseCharacter c)
    {
        int moodWidth = enlarge * 18 + 6 + enlarge * 22 + 6;
        for (int s : traySizes)
            moodWidth += s + 6;
        const int h = std::max(48, enlarge * 22) + 12;
        QImage row(2 * 4 * moodWidth, h, QImage::Format_ARGB32_Premultiplied);
        row.fill(sheetColour);
        QPainter p(&row);
        for (int dark = 0; dark < 2; ++dark) {
            for (int m = 0; m < 4; ++m) {
                const ThermalMood mood = ThermalMoods::allCases()[static_cast<size_t>(m)];
                const int left = (dark * 4 + m) * moodWidth;
                p.fillRect(left, 0, moodWidth - 6, h, backgrounds[dark]);
                const MenuBarArtwork::Picture picture = MenuBarArtwork::image(c, mood, artwork_, bundle_);
                int x = left + 6;
                for (int s : traySizes) {
                    const QImage icon = TrayIconPainter::compose(MenuBarContent::picture, picture, QString(), symbols_, s);
                    p.drawImage(x, (h - s) / 2, icon);
                    x += s + 6;
                }
                const QImage icon = TrayIconPainter::compose(MenuBarContent::picture, picture, QString(), symbols_, 18);
                p.drawImage(x, (h - enlarge * 18) / 2,
                            PictureScaling::scaled(icon, icon.size() * enlarge, PictureScaling::Sampling::nearest));
                x += enlarge * 18 + 6;
                const QImage withPercent = TrayIconPainter::compose(MenuBarContent::pictureAndPercentage, picture,
                                                                    QStringLiteral("42%"), symbols_, 22);
                p.drawImage(x, (h - enlarge * 22) / 2,
                            PictureScaling::scaled(withPercent, withPercent.size() * enlarge, PictureScaling::Sampling::nearest));
            }
        }
        return row;
    }

    // Her window's content at `scale`, on its own (transparent where the desktop shows).
    QImage floating(MuseCharacter c, ThermalMood mood, double scale)
    {
        auto* view = new PetPoseView(PetPoseSources{}, motion_, poses_, artwork_, defaults_, 0);
        view->setCharacterOverride(c);
        view->setMoodOverride(mood);
        CompactPetContent content(view, props_);
        content.setScale(scale);
        content.setAttribute(Qt::WA_TranslucentBackground);
        // Painted into an image, a widget under a graphics effect lands offset by its own
        // position (her window on screen is painted right); at rest the effects draw at full
        // opacity, so they are left out here.
        for (QWidget* part : content.findChildren<QWidget*>())
            if (QGraphicsEffect* effect = part->graphicsEffect())
                effect->setEnabled(false);
        QImage shot(content.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        content.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot;
    }

    QImage floatingRow(MuseCharacter c)
    {
        std::vector<std::pair<QImage, int>> shots;  // picture, background
        for (int dark = 0; dark < 2; ++dark)
            for (ThermalMood mood : ThermalMoods::allCases())
                shots.emplace_back(floating(c, mood, 1.0), dark);
        for (double scale : floatingScales)
            if (scale != 1.0)
                for (int dark = 0; dark < 2; ++dark)
                    shots.emplace_back(floating(c, ThermalMood::cool, scale), dark);
        int width = 0;
        int height = 0;
        for (const auto& [shot, dark] : shots) {
            width += shot.width() + 6;
            height = std::max(height, shot.height());
        }
        QImage row(width, height, QImage::Format_ARGB32_Premultiplied);
        row.fill(sheetColour);
        QPainter p(&row);
        int x = 0;
        for (const auto& [shot, dark] : shots) {
            p.fillRect(x, height - shot.height(), shot.width(), shot.height(), backgrounds[dark]);
            p.drawImage(x, height - shot.height(), shot);
            x += shot.width() + 6;
        }
        return row;
    }

    QImage settingsRow(MuseCharacter c)
    {
        std::vector<QImage> shots;
        CharacterSettingsView page(settings_, artwork_);
        page.resize(640, 720);
        page.show();
        QApplication::processEvents();
        if (QWidget* card = page.card(c))
            shots.push_back(grabbed(*card));
        page.hide();
        if (MuseCharacters::isPremium(c)) {
            PremiumCharacterDetail detail(c, settings_, artwork_);
            detail.show();
            QApplication::processEvents();
            for (int stage = 0; stage < 4; ++stage) {
                detail.setStage(stage);
                shots.push_back(grabbed(*detail.stagePicture()));
            }
            detail.hide();
        }
        int width = 0;
        int height = 0;
        for (const QImage& shot : shots) {
            width += shot.width() + 6;
            height = std::max(height, shot.height());
        }
        QImage row(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
        row.fill(sheetColour);
        QPainter p(&row);
        int x = 0;
        for (const QImage& shot : shots) {
            // The detail view's paper behind its picture, as the sheet shows it.
            p.fillRect(x, 0, shot.width(), shot.height(), backgrounds[0]);
            p.drawImage(x, 0, shot);
            x += shot.width() + 6;
        }
        return row;
    }

    QImage block(MuseCharacter c)
    {
        const QImage tray = trayRow(c);
        const QImage floats = floatingRow(c);
        const QImage cards = settingsRow(c);
        const int gap = 8;
        QImage out(std::max({tray.width(), floats.width(), cards.width()}),
                   22 + tray.height() + gap + floats.height() + gap + cards.height() + 16,
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(sheetColour);
        QPainter p(&out);
        p.setFont(font());
        p.setPen(labelColour);
        p.drawText(QRect(0, 0, out.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                   MuseCharacters::displayName(c) + QStringLiteral(" (") + MuseCharacters::rawValue(c) +
                       QStringLiteral(")"));
        int y = 22;
        p.drawImage(0, y, tray);
        y += tray.height() + gap;
        p.drawImage(0, y, floats);
        y += floats.height() + gap;
        p.drawImage(0, y, cards);
        return out;
    }

    FolderResourceBundle bundle_;
    CharacterArtworkStore artwork_;
    SystemSymbols symbols_;
    MemoryKeyValueStore defaults_;
    AppSettings settings_;
    TimerScheduler scheduler_;
    PetPropStore props_;
    PetMotionPlayer motion_;
    PetPoseArt poses_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString resources;
    QString out;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--resources"))
            resources = args[i + 1];
        else if (args[i] == QStringLiteral("--out"))
            out = args[i + 1];
    }
    if (resources.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: pellwick_as_seen --resources DIR --out FILE\n");
        return 2;
    }
    Sheet sheet(resources);
    if (!sheet.draw().save(out)) {
        std::fprintf(stderr, "pellwick_as_seen: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
