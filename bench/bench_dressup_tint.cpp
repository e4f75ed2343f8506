// Recolouring a sheet for a look: runs once per sheet and look, then the result is cached.
#include "art/dressup_tint.h"

#include <benchmark/benchmark.h>

using namespace pellwick;

namespace {

// A sheet of four mood columns of 256 x 512 pictures, half of it opaque, with a mask that
// weighs a third of the opaque pixels as hair and a sixth as shoes.
std::pair<QImage, QImage> sheetAndMask()
{
    QImage sheet(1024, 512, QImage::Format_RGBA8888_Premultiplied);
    QImage mask(1024, 512, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    mask.fill(Qt::transparent);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 1024; x += 2) {
            sheet.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
            if (x % 6 == 0)
                mask.setPixelColor(x, y, QColor(255, 0, 0));
            else if (x % 12 == 2)
                mask.setPixelColor(x, y, QColor(0, 200, 0));
        }
    }
    return {sheet, mask};
}

void BM_DressupTintApply(benchmark::State& state)
{
    const auto [sheet, mask] = sheetAndMask();
    const DressupLook look(HairColor::lavender, ShoeColor::sky);
    for (auto _ : state)
        benchmark::DoNotOptimize(DressupTint::apply(sheet, mask, look));
    state.SetItemsProcessed(state.iterations() * sheet.width() * sheet.height());
}
BENCHMARK(BM_DressupTintApply)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
