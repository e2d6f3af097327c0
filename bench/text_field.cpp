// Text fields: laying out 256 characters, and drawing four 64-glyph lines against queueing the same
// 256 glyph sprites straight into the scene.

#include "graphics/text_field.h"
#include "bench/recording_stage.h"
#include "graphics/font_library.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
struct TextScene
{
    // Builds a one-font setup in memory: a sprite set with one empty page, and a 96-piece font
    // sprite whose pieces all share one 12-by-8 rectangle. It also builds a scene registered with
    // the renderer.
    TextScene()
    {
        manager = &stage.Manager();
        manager->LoadSpriteSet("bench_fonts_absent");
        SpriteSet* set = manager->FindSpriteSet("bench_fonts_absent");
        set->AddPage(0, 0, nullptr, 0);
        Sprite* raw = stage.AddSprite(*set, "bench_12", 96,
                                      [](uint16_t) { return SpritePiece{0, 0, 0, 12, 8, 0, -12}; });
        fonts.LoadFonts(manager);
        auto font = std::make_unique<qoFontMetadata>();
        font->sprite = raw;
        font->pixelSize = 12;
        font->ascent = 10;
        // Codes 32 to 127 map to pieces 0 to 95, each with a 7-pixel advance.
        for (uint32_t c = 32; c < 128; ++c)
        {
            font->glyphs[c] = c - 32;
            font->advances[c] = 7;
        }
        fonts.StoreFont("bench_12", std::move(font));
        scene = new qo_render_scene(stage.renderer.get(), manager, 1, 1);
        stage.renderer->AddScene(scene);
        // Releases the reference that new gave, after AddScene. The draw benchmark takes a fresh
        // one with AddRef before every Draw.
        scene->Release();
        field = qo_text_field::Create(&fonts);
        field->SetFont("bench", 12);
        // Builds four lines of 63 characters cycling through codes 33 to 126, all inside the
        // font's table. Dropping the last newline and appending '!' leaves 256 characters, the
        // count that the item totals use.
        for (int line = 0; line < 4; ++line)
        {
            for (int i = 0; i < 63; ++i)
                text += char(33 + (line * 63 + i) % 94);
            text += '\n';
        }
        text.pop_back();
        text += '!';
        field->SetText(text);
    }
    ~TextScene() { field->Release(); }

    RecordingStage stage;
    qoSpriteManager* manager = nullptr;
    qoFontLibrary fonts;
    qo_render_scene* scene = nullptr;
    qo_text_field* field = nullptr;
    std::string text;
};

// One scene for every run: each set-up logs that the font's sprite set file is absent, and the
// benchmark library runs each function many times.
TextScene& Shared()
{
    // Built on first use and kept until exit, so the set-up and its log line happen once per
    // process.
    static TextScene scene;
    return scene;
}

void BM_TextFieldLayout(benchmark::State& state)
{
    TextScene& s = Shared();
    for (auto _ : state)
    {
        // Setting the same text again redoes the layout on each iteration. Taking the lines' data
        // keeps the result from being optimised away.
        s.field->SetText(s.text);
        benchmark::DoNotOptimize(s.field->Lines().data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.text.size()));
}
BENCHMARK(BM_TextFieldLayout);

void BM_TextFieldDraw(benchmark::State& state)
{
    TextScene& s = Shared();
    for (auto _ : state)
    {
        s.scene->AddRef();
        s.field->Draw(s.scene, 0, 0, -500, -200);
        // Clearing the queues keeps queued sprites from piling up across iterations.
        s.stage.renderer->ResetQueues();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_TextFieldDraw);

// Baseline: the same glyphs at the same places through the scene's sprite queueing alone.
void BM_QueueGlyphSprites(benchmark::State& state)
{
    TextScene& s = Shared();
    const uint32_t sprite = s.fonts.FindFont("bench", 12)->sprite->globalIndex;
    qoSpriteBuffer* buffer = s.fonts.FontsBuffer();
    for (auto _ : state)
    {
        // Positions follow the font: a 12-pixel step per line from y -200, and a 7-pixel advance
        // from x -500, the origin passed to Draw.
        float y = -200.0f;
        for (int line = 0; line < 4; ++line)
        {
            y += 12.0f;
            for (int i = 0; i < 64; ++i)
                s.scene->QueueSprite(0, 0, sprite, uint32_t(i), kModeMainNoFilter, 0, 0xFFFFFFFF, buffer,
                                     -500.0f + float(i) * 7.0f, y, 0.0f, 1.0f, 1.0f);
        }
        s.stage.renderer->ResetQueues();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_QueueGlyphSprites);
} // namespace
