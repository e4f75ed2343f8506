#include "art/pet_pose.h"

namespace pellwick::PetPoses {

const std::array<PetPose, 4>& allCases()
{
    static const std::array<PetPose, 4> cases{PetPose::crouch, PetPose::lie, PetPose::shower, PetPose::cat};
    return cases;
}

QString rawValue(PetPose pose)
{
    switch (pose) {
    case PetPose::crouch: return QStringLiteral("crouch");
    case PetPose::lie: return QStringLiteral("lie");
    case PetPose::shower: return QStringLiteral("shower");
    case PetPose::cat: return QStringLiteral("cat");
    }
    return QString();
}

std::optional<PetPose> fromRawValue(const QString& raw)
{
    for (PetPose pose : allCases())
        if (rawValue(pose) == raw)
            return pose;
    return std::nullopt;
}

ThermalMood mood(PetPose pose)
{
    return pose == PetPose::shower ? ThermalMood::overload : ThermalMood::cool;
}

}  // namespace pellwick::PetPoses
