// Sorting item rows as the list models receive them, per sort type and list size.
#include "shell/util/ItemRowSort.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {

QVariantList makeRows(int count)
{
    QRandomGenerator random(7);
    QVariantList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const quint32 n = random.generate();
        rows.append(QVariantMap{{"title", QStringLiteral("Entry %1 Ä").arg(n % 5000)},
                                {"subtitle", QStringLiteral("user%1@example.org").arg(n % 97)},
                                {"url", QStringLiteral("https://host%1.example/login").arg(n % 800)},
                                {"initial", QString(QChar('A' + n % 26))},
                                {"created_at", int(n % 100000)},
                                {"field_updated_at", int(n % 70000)},
                                {"last_used", n % 50000u},
                                {"usage_count", int(n % 40)},
                                {"strength", int(n % 5)}});
    }
    return rows;
}

void sortRows(benchmark::State& state)
{
    const QVariantList rows = makeRows(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        QVariantList copy = rows;
        sortItemRows(copy, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(copy);
    }
}

void buildAndSortRows(benchmark::State& state)
{
    for (auto _ : state) {
        QVariantList rows = makeRows(static_cast<int>(state.range(1)));
        sortItemRows(rows, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(sortRows)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {20000, 50000}})->Unit(benchmark::kMillisecond);
BENCHMARK(buildAndSortRows)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {20000, 50000}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
