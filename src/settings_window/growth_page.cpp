// The growth page of the settings window: level, missions, streak, goals, rewards and every
// companion's level.
#include "settings_window/growth_page.h"

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "core/whole_number.h"
#include "style/velm_control_style.h"
#include "style/velm_widgets.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "platform/clock.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/growth_reward_list.h"
#include "settings_window/pixel_art_view.h"
#include "settings_window/wardrobe_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace pellwick {

namespace {

// The milestone's line on a small speech-coloured pixel frame.
class BadgeLabel : public QLabel {
public:
    BadgeLabel()
    {
        setTextFormat(Qt::PlainText);
        setFont(systemFont(11, QFont::DemiBold));
        setContentsMargins(10, 5, 10, 5);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            paintPixelFrame(painter, QRectF(rect()), 3, VelmTheme::speech(), VelmTheme::edge(), 1);
        }
        QLabel::paintEvent(event);
    }
};

// A panel of one row a mission (a daily or a weekly one): a check box, the title, a hint and
// the experience it gives, with a line between rows. The rows are kept in `rows` by mission.
template <typename Cases, typename Mission, typename Row>
QWidget* missionList(const Cases& all, int verticalPadding, const QString& namePrefix, std::map<Mission, Row>& rows)
{
    // Both kinds of mission name their raw value and experience alike.
    using GrowthMissions::rawValue, WeeklyMissions::rawValue, GrowthMissions::xp, WeeklyMissions::xp;
    auto* panel = new VelmPanel;
    auto* list = new QVBoxLayout(panel);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (size_t i = 0; i < all.size(); ++i) {
        const Mission mission = all[i];
        Row row;
        row.row = new QWidget(panel);
        row.row->setObjectName(namePrefix + rawValue(mission));
        auto* line = new QHBoxLayout(row.row);
        line->setContentsMargins(12, verticalPadding, 12, verticalPadding);
        line->setSpacing(10);
        row.check = new GlyphView(GlyphView::Glyph::emptyBox, VelmTheme::muted(), 14);
        row.title = plainLabel(QString(), systemFont(12, QFont::Medium));
        row.hint = plainLabel(QString(), VelmControlStyle::monospaced(11), VelmTheme::muted());
        row.xp = plainLabel(QStringLiteral("+") + QString::number(xp(mission)) + QStringLiteral(" XP"),
                            VelmControlStyle::monospaced(11), VelmTheme::muted());
        line->addWidget(row.check);
        line->addWidget(row.title);
        line->addWidget(row.hint);
        line->addStretch(1);
        line->addWidget(row.xp);
        list->addWidget(row.row);
        if (i + 1 < all.size())
            list->addWidget(dividerLine());
        rows[mission] = row;
    }
    return panel;
}

void showDone(GlyphView* check, bool done)
{
    check->setGlyph(done ? GlyphView::Glyph::checkedBox : GlyphView::Glyph::emptyBox,
                    done ? VelmTheme::calm() : VelmTheme::muted());
}

// One part of a row kept by key, or null for a key without a row.
template <typename Key, typename Row, typename Part>
Part* rowPart(const std::map<Key, Row>& rows, Key key, Part* Row::*part)
{
    const auto it = rows.find(key);
    return it == rows.end() ? nullptr : it->second.*part;
}


}  // namespace

QString GrowthSettingsView::streakText(const GrowthState& state, const QString& today, const QString& yesterday)
{
    const std::int64_t days = state.streakDays;
    if (days <= 0)
        return L("30분 미션을 이어서 하면 연속 출석 보너스가 붙어요.");
    // The bonus the next counted day would give; streakBonus holds its input within 0 ... 6,
    // so the saturated successor of a huge stored count is safe.
    const std::int64_t next = days < std::numeric_limits<std::int64_t>::max() ? days + 1 : days;
    const std::int64_t bonus = GrowthRules::streakBonus(next);
    if (state.lastStreakDay == today)
        return L("연속 ", static_cast<qint64>(days), "일 함께 · 내일도 30분 함께하면 +", static_cast<qint64>(bonus), " XP");
    if (state.lastStreakDay == yesterday)
        return L("연속 ", static_cast<qint64>(days), "일 함께 · 오늘 30분 함께하면 +", static_cast<qint64>(bonus), " XP");
    return L("30분 미션을 이어서 하면 연속 출석 보너스가 붙어요.");
}

QString GrowthSettingsView::experienceText(const GrowthProgress& progress)
{
    if (progress.xpForNextLevel == 0)
        return L("최고 레벨입니다");
    return QString::number(progress.xpIntoLevel) + QStringLiteral(" / ") + QString::number(progress.xpForNextLevel) +
           QStringLiteral(" XP");
}

qint64 GrowthSettingsView::wholeMinutes(double seconds)
{
    // A day has 1440 minutes; anything far beyond is a damaged value and is shown capped.
    return seconds > 0 ? WholeNumber::truncated(seconds / 60.0, 1e12) : 0;
}

GrowthSettingsView::GrowthSettingsView(AppSettings& settings, const CompanionPageStores& stores, QWidget* parent)
    : QWidget(parent), settings_(settings), stores_(stores)
{
    setObjectName(QStringLiteral("settings-page-growth"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(pageScrollArea(content, QStringLiteral("growth-scroll")));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    column->addWidget(buildCard());
    missionsHeading_ = plainLabel(QString(), VelmTheme::heading(13));
    column->addWidget(missionsHeading_);
    column->addWidget(buildMissions());
    timeReward_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    timeReward_->setObjectName(QStringLiteral("growth-time-reward"));
    column->addWidget(timeReward_);
    streak_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    streak_->setObjectName(QStringLiteral("growth-streak"));
    streak_->setWordWrap(true);
    column->addWidget(streak_);
    column->addWidget(buildWeekly());
    wardrobe_ = new WardrobeView(stores_.outfits, stores_.artwork);
    column->addWidget(wardrobe_);
    rewards_ = new GrowthRewardList;
    column->addWidget(rewards_);
    companionsHeading_ = plainLabel(QString(), VelmTheme::heading(13));
    column->addWidget(companionsHeading_);
    column->addWidget(buildCompanions());
    footnote_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    footnote_->setObjectName(QStringLiteral("growth-footnote"));
    footnote_->setWordWrap(true);
    column->addWidget(footnote_);
    column->addStretch(1);

    connect(&settings_, &AppSettings::characterStyleChanged, this, &GrowthSettingsView::refresh);
    connect(&settings_, &AppSettings::languageChanged, this, &GrowthSettingsView::refresh);
    connect(&stores_.growth, &GrowthStore::stateChanged, this, &GrowthSettingsView::refresh);
    connect(&stores_.outfits, &PetOutfitStore::selectionsChanged, this, &GrowthSettingsView::refresh);
    // A gift outfit received while the page is open unlocks its tile.
    connect(&stores_.gifts, &GiftStore::stateChanged, this, &GrowthSettingsView::refresh);
    connect(&stores_.artwork, &CharacterArtworkStore::revisionChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

QWidget* GrowthSettingsView::buildCard()
{
    card_ = new VelmPanel;
    card_->setObjectName(QStringLiteral("growth-companion-card"));
    auto* line = new QHBoxLayout(card_);
    line->setContentsMargins(14, 14, 14, 14);
    line->setSpacing(18);
    picture_ = new PixelArtView;
    picture_->setObjectName(QStringLiteral("growth-companion-picture"));
    line->addWidget(picture_, 0, Qt::AlignCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    name_ = VelmControlStyle::label(QString(), VelmTextStyle::headline);
    // "Lv. N · " and the milestone's title side by side: the title is a text of its own in
    // both languages.
    level_ = plainLabel(QString(), VelmTheme::heading(14), VelmTheme::accent());
    level_->setObjectName(QStringLiteral("growth-level"));
    milestoneTitle_ = plainLabel(QString(), VelmTheme::heading(14), VelmTheme::accent());
    milestoneTitle_->setObjectName(QStringLiteral("growth-milestone-title"));
    bar_ = new XpBar;
    bar_->setObjectName(QStringLiteral("growth-xp-bar"));
    experience_ = plainLabel(QString(), VelmControlStyle::monospaced(11), VelmTheme::muted());
    experience_->setObjectName(QStringLiteral("growth-xp"));
    badge_ = new BadgeLabel;
    badge_->setObjectName(QStringLiteral("growth-milestone"));
    next_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    next_->setObjectName(QStringLiteral("growth-next-milestone"));
    next_->setWordWrap(true);
    texts->addWidget(name_);
    auto* levelLine = new QHBoxLayout;
    levelLine->setSpacing(0);
    levelLine->addWidget(level_);
    levelLine->addWidget(milestoneTitle_);
    levelLine->addStretch(1);
    texts->addLayout(levelLine);
    texts->addWidget(bar_);
    texts->addWidget(experience_);
    texts->addWidget(badge_, 0, Qt::AlignLeft);
    texts->addWidget(next_);
    line->addLayout(texts, 1);
    return card_;
}

QWidget* GrowthSettingsView::buildMissions()
{
    return missionList(GrowthMissions::allCases(), 10, QStringLiteral("growth-mission-"), missions_);
}

QWidget* GrowthSettingsView::buildWeekly()
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("growth-weekly"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    weeklyHeading_ = plainLabel(QString(), VelmTheme::heading(13));
    column->addWidget(weeklyHeading_);
    column->addWidget(missionList(WeeklyMissions::allCases(), 9, QStringLiteral("growth-weekly-"), weekly_));
    return section;
}

QWidget* GrowthSettingsView::buildCompanions()
{
    auto* panel = new VelmPanel;
    auto* list = new QVBoxLayout(panel);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const auto& all = MuseCharacters::allCases();
    for (size_t i = 0; i < all.size(); ++i) {
        const MuseCharacter c = all[i];
        CompanionRow row;
        row.tile = new PixelTile;
        row.tile->setFrameless();
        row.tile->setObjectName(QStringLiteral("growth-companion-") + MuseCharacters::rawValue(c));
        auto* line = new QHBoxLayout(row.tile);
        line->setContentsMargins(12, 9, 12, 9);
        line->setSpacing(10);
        row.name = plainLabel(QString(), systemFont(12, QFont::DemiBold));
        row.name->setFixedWidth(58);
        row.level = plainLabel(QString(), VelmControlStyle::monospaced(11));
        row.level->setFixedWidth(42);
        row.bar = new XpBar;
        row.state = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
        row.state->setFixedWidth(52);
        row.state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(row.name);
        line->addWidget(row.level);
        line->addWidget(row.bar, 1);
        line->addWidget(row.state);
        connect(row.tile, &QAbstractButton::clicked, this, [this, c] { settings_.setCharacterStyle(c); });
        list->addWidget(row.tile);
        if (i + 1 < all.size())
            list->addWidget(dividerLine());
        companions_[c] = row;
    }
    return panel;
}

void GrowthSettingsView::refresh()
{
    const MuseCharacter shown = settings_.characterStyle();
    const GrowthState& state = stores_.growth.state();
    const GrowthProgress progress = stores_.growth.progress(shown);
    const GrowthMilestone milestone = GrowthRules::milestone(progress.level);
    const std::optional<GrowthMilestone> next = GrowthRules::nextMilestone(progress.level);

    // The card.
    static_cast<VelmPanel*>(card_)->setFill(VelmTheme::characterTint(shown));
    if (pictured_ != shown) {
        pictured_ = shown;
        picture_->setFixedSize(MuseCharacters::isPremium(shown) ? 108 : 76, 152);
        picture_->setSource([this, shown] { return stores_.artwork.image(shown, ThermalMood::cool); },
                            PixelArtView::artPixel(shown, ThermalMood::cool));
    }
    picture_->setAccessibleName(MuseCharacters::displayName(shown));
    name_->setText(MuseCharacters::displayName(shown));
    level_->setText(QStringLiteral("Lv. ") + QString::number(progress.level) + QStringLiteral(" · "));
    milestoneTitle_->setText(milestone.title);
    bar_->setFraction(progress.fraction());
    experience_->setText(experienceText(progress));
    badge_->setText(milestone.line);
    next_->setVisible(next.has_value());
    if (next)
        next_->setText(L("Lv. ", static_cast<qint64>(next->level), "에 '", next->title, "' 달성"));

    // Today's missions.
    missionsHeading_->setText(L("오늘의 미션"));
    for (auto& [mission, row] : missions_) {
        const bool done = state.completedMissions.count(mission) > 0;
        showDone(row.check, done);
        row.title->setText(GrowthMissions::title(mission));
        QString hint;
        if (!done && mission == GrowthMission::pat)
            hint = L("캐릭터 우클릭");
        else if (!done && mission == GrowthMission::companionTime)
            hint = L(wholeMinutes(state.companionSeconds), "분 / 30분");
        row.hint->setFont(mission == GrowthMission::companionTime ? VelmControlStyle::monospaced(11)
                                                                  : VelmControlStyle::font(VelmTextStyle::caption));
        row.hint->setText(hint);
        row.hint->setVisible(!hint.isEmpty());
        row.row->setAccessibleName(row.title->text());
        row.row->setAccessibleDescription(hint.isEmpty() ? row.xp->text() : hint);
    }
    timeReward_->setText(L("함께 있는 시간 보상 ", static_cast<qint64>(state.timeXPToday), " / ",
                           static_cast<qint64>(GrowthRules::dailyTimeXPCap), " XP"));
    const double now = stores_.clock.now();
    const QTimeZone zone = stores_.clock.timeZone();
    streak_->setText(streakText(state, GrowthStore::dayKey(now, zone), GrowthStore::dayKey(now, zone, 1)));

    // This week's goals.
    weeklyHeading_->setText(L("이번 주 목표"));
    for (auto& [mission, row] : weekly_) {
        const bool done = state.weeklyDone.count(mission) > 0;
        showDone(row.check, done);
        row.title->setText(WeeklyMissions::title(mission));
        row.hint->setText(QString::number(state.weeklyCount(mission)) + QStringLiteral(" / ") +
                          QString::number(WeeklyMissions::target(mission)));
        row.row->setAccessibleName(row.title->text());
        row.row->setAccessibleDescription(row.hint->text());
    }

    // The living companion's wardrobe and rewards.
    const bool living = CompanionRoster::isLiving(shown);
    wardrobe_->setVisible(living);
    rewards_->setVisible(living);
    if (living) {
        wardrobe_->refresh(shown);
        rewards_->refresh(progress.level);
    }

    // Every companion with her own level.
    companionsHeading_->setText(L("내 캐릭터"));
    for (auto& [c, row] : companions_) {
        const GrowthProgress own = stores_.growth.progress(c);
        row.name->setText(MuseCharacters::displayName(c));
        row.level->setText(QStringLiteral("Lv. ") + QString::number(own.level));
        row.bar->setFraction(own.fraction());
        row.state->setText(c == shown ? L("사용 중") : L("선택"));
        row.tile->setAccessibleName(row.name->text());
        row.tile->setAccessibleDescription(row.state->text());
    }
    footnote_->setText(L("성장 기록은 이 컴퓨터에만 저장되며, 프로세스를 종료해도 보상은 생기지 않아요."));
}

QWidget* GrowthSettingsView::missionRow(GrowthMission mission) const
{
    return rowPart(missions_, mission, &MissionRow::row);
}

GlyphView* GrowthSettingsView::missionCheck(GrowthMission mission) const
{
    return rowPart(missions_, mission, &MissionRow::check);
}

QLabel* GrowthSettingsView::missionHint(GrowthMission mission) const
{
    return rowPart(missions_, mission, &MissionRow::hint);
}

QWidget* GrowthSettingsView::weeklyRow(WeeklyMission mission) const
{
    return rowPart(weekly_, mission, &MissionRow::row);
}

GlyphView* GrowthSettingsView::weeklyCheck(WeeklyMission mission) const
{
    return rowPart(weekly_, mission, &MissionRow::check);
}

QLabel* GrowthSettingsView::weeklyCount(WeeklyMission mission) const
{
    return rowPart(weekly_, mission, &MissionRow::hint);
}

PixelTile* GrowthSettingsView::companionRow(MuseCharacter character) const
{
    return rowPart(companions_, character, &CompanionRow::tile);
}

QLabel* GrowthSettingsView::companionRowLevel(MuseCharacter character) const
{
    return rowPart(companions_, character, &CompanionRow::level);
}

QLabel* GrowthSettingsView::companionRowState(MuseCharacter character) const
{
    return rowPart(companions_, character, &CompanionRow::state);
}

XpBar* GrowthSettingsView::companionRowBar(MuseCharacter character) const
{
    return rowPart(companions_, character, &CompanionRow::bar);
}

}  // namespace pellwick
