// Camera::Project throughput, in points per second, on the demo's lattice of
// 343 points (coordinates -12 to 12 in steps of 4) and on a larger random
// cloud; plus one whole demo frame (SetOrbit, then every lattice point).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "math/camera.h"

namespace {

std::vector<Vec3F> Lattice() {
  std::vector<Vec3F> points;
  for (int x = -12; x <= 12; x += 4)
    for (int y = -12; y <= 12; y += 4)
      for (int z = -12; z <= 12; z += 4) points.emplace_back(x, y, z);
  return points;
}

std::vector<Vec3F> Cloud(size_t n) {
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> coordinate(-60.0, 60.0);
  std::vector<Vec3F> points;
  for (size_t i = 0; i < n; ++i)
    points.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine));
  return points;
}

struct Result {
  int x, y;
  double depth;
};

void ProjectAll(benchmark::State& state, const std::vector<Vec3F>& points) {
  Camera camera;
  camera.SetViewport(0, 0, 800, 400);
  camera.SetOrbit(Vec3F(17, 30, 100));
  std::vector<Result> out(points.size());
  for (auto _ : state) {
    for (size_t i = 0; i < points.size(); ++i)
      camera.Project(points[i], out[i].x, out[i].y, out[i].depth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(points.size()));
}

void BM_ProjectLattice(benchmark::State& state) {
  ProjectAll(state, Lattice());
}
BENCHMARK(BM_ProjectLattice);

void BM_ProjectCloud(benchmark::State& state) {
  ProjectAll(state, Cloud(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_ProjectCloud)->Arg(4096)->Arg(65536);

// One demo frame: the orbit setter (which rebuilds and reallocates the
// matrices) followed by the projection of every lattice point.
void BM_DemoFrame(benchmark::State& state) {
  const std::vector<Vec3F> points = Lattice();
  Camera camera;
  camera.SetViewport(0, 0, 800, 400);
  std::vector<Result> out(points.size());
  double frame = 0;
  for (auto _ : state) {
    camera.SetOrbit(Vec3F(frame, 30, 100));
    frame += 1;
    for (size_t i = 0; i < points.size(); ++i)
      camera.Project(points[i], out[i].x, out[i].y, out[i].depth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_DemoFrame);

void BM_SetOrbit(benchmark::State& state) {
  Camera camera;
  double frame = 0;
  for (auto _ : state) {
    camera.SetOrbit(Vec3F(frame, 30, 100));
    frame += 1;
    benchmark::DoNotOptimize(camera.viewProjection.data);
  }
}
BENCHMARK(BM_SetOrbit);

}  // namespace

BENCHMARK_MAIN();
