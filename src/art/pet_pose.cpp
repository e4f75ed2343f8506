// The whole-body poses the first companion can hold, for her behaviour store and the pictures
// that draw them.
#include "art/pet_pose.h"

#include "core/enum_names.h"
#include "growth/vessa_rewards.h"
#include "platform/resource_bundle.h"

namespace pellwick::PetPoses {

namespace {
constexpr auto names = enumNames<PetPose>({"crouch", "lie", "shower", "cat"});
}  // namespace

const std::array<PetPose, 4>& allCases() { return names.cases(); }
QString rawValue(PetPose pose) { return names.name(pose); }
std::optional<PetPose> fromRawValue(const QString& raw) { return names.value(raw); }

ThermalMood mood(PetPose pose)
{
    return pose == PetPose::shower ? ThermalMood::overload : ThermalMood::cool;
}

int level(PetPose pose)
{
    switch (pose) {
    case PetPose::crouch: return VessaRewards::crouchPose;
    case PetPose::lie: return VessaRewards::liePose;
    case PetPose::shower: return VessaRewards::showerPose;
    case PetPose::cat: return VessaRewards::catPose;
    }
    return VessaRewards::catPose;
}

QString resource(PetPose pose, PetOutfit outfit)
{
    return QStringLiteral("thermal-muse-pose-") + rawValue(pose) + QLatin1Char('-') + PetOutfits::rawValue(outfit) +
           QStringLiteral("-v1");
}

bool hasArt(PetPose pose, PetOutfit outfit, const ResourceBundle* bundle)
{
    const ResourceBundle& b = bundle ? *bundle : FolderResourceBundle::shared();
    return b.contains(resource(pose, outfit), QStringLiteral("png"));
}

std::vector<PetPose> idleChoices(int level, PetOutfit outfit, const ResourceBundle* bundle)
{
    std::vector<PetPose> choices;
    for (PetPose pose : {PetPose::crouch, PetPose::lie, PetPose::cat})
        if (PetPoses::level(pose) <= level && hasArt(pose, outfit, bundle))
            choices.push_back(pose);
    return choices;
}

const std::set<PetOutfit>& overheadShowerOutfits()
{
    static const std::set<PetOutfit> outfits(PetOutfits::allCases().begin(), PetOutfits::allCases().end());
    return outfits;
}

}  // namespace pellwick::PetPoses
