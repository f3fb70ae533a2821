// The fills against references computed differently, on random enclosed scenes: random walls,
// thin walls with gaps, diagonal chains, pixels of another colour, seeds on walls.
//   - the painted set of the three pixel fills: a 4-connected component found by row-run
//     labelling with union-find;
//   - their orders: an explicit-stack walk for the recursive fill, distances that never
//     decrease for the queue fill, a walk over a std::vector for the stack fill;
//   - the span fill: never paints outside the enclosure, draws each span once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "fill_fixture.h"

namespace {

using namespace fillfixture;

struct Scene {
    int w = 0, h = 0;               // the inside of a wall three pixels thick
    std::vector<std::string> rows;  // h rows of w: '#' wall, '.' background, 'o' other colour
    Xy seed;

    bool wall(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h || rows[y][x] == '#'; }
    std::string text() const {
        std::string t = "\nseed " + std::to_string(seed.first) + "," + std::to_string(seed.second) + "\n";
        for (const std::string& r : rows) t += r + "\n";
        return t;
    }
};

Scene randomScene(std::mt19937& rng) {
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Scene s;
    s.w = uniform(1, 40);
    s.h = uniform(1, 30);
    s.rows.assign(s.h, std::string(s.w, '.'));
    auto set = [&s](int x, int y, char c) {
        if (x >= 0 && y >= 0 && x < s.w && y < s.h) s.rows[y][x] = c;
    };
    const double density = uniform(0, 35) / 100.0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            if (std::bernoulli_distribution(density)(rng)) set(x, y, '#');
            else if (std::bernoulli_distribution(0.05)(rng)) set(x, y, 'o');
        }
    for (int n = uniform(0, 3); n > 0; --n) {  // thin walls, one or two pixels, with gaps
        const bool across = uniform(0, 1) == 0;
        const int at = uniform(0, across ? s.h - 1 : s.w - 1), thick = uniform(1, 2);
        for (int i = 0; i < (across ? s.w : s.h); ++i)
            for (int t = 0; t < thick; ++t)
                if (uniform(0, 9) != 0) across ? set(i, at + t, '#') : set(at + t, i, '#');
    }
    for (int n = uniform(0, 3); n > 0; --n) {  // diagonal chains
        const int x0 = uniform(0, s.w - 1), y0 = uniform(0, s.h - 1), dir = uniform(0, 1) ? 1 : -1;
        for (int i = 0; i < std::max(s.w, s.h); ++i) set(x0 + i, y0 + dir * i, '#');
    }
    s.seed = {uniform(0, s.w - 1), uniform(0, s.h - 1)};
    if (uniform(0, 7) != 0) set(s.seed.first, s.seed.second, '.');  // now and then on a wall
    return s;
}

// Row-run labelling: each run of non-wall pixels in a row is one set; runs that touch runs of
// the row above are joined.
struct Labels {
    std::vector<int> parent, label;  // label per pixel (-1 on walls)
    int w = 0;
    int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
    int at(int x, int y) { return label[y * w + x] < 0 ? -1 : find(label[y * w + x]); }
};

Labels labelRegions(const Scene& s) {
    Labels l;
    l.w = s.w;
    l.label.assign(static_cast<std::size_t>(s.w) * s.h, -1);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w;) {
            if (s.wall(x, y)) {
                ++x;
                continue;
            }
            const int run = static_cast<int>(l.parent.size());
            l.parent.push_back(run);
            for (; x < s.w && !s.wall(x, y); ++x) {
                l.label[y * s.w + x] = run;
                if (y > 0 && !s.wall(x, y - 1)) {
                    const int a = l.find(run), b = l.find(l.label[(y - 1) * s.w + x]);
                    l.parent[a] = b;
                }
            }
        }
    return l;
}

// What the pixel fills must paint: the seed and the regions of its fillable neighbours (the
// seed's own region when it is not on a wall).
std::set<Xy> expectedRegion(const Scene& s) {
    Labels l = labelRegions(s);
    std::set<int> wanted;
    const auto [sx, sy] = s.seed;
    if (!s.wall(sx, sy)) wanted.insert(l.at(sx, sy));
    for (const Xy& n : {Xy{sx - 1, sy}, Xy{sx, sy - 1}, Xy{sx + 1, sy}, Xy{sx, sy + 1}})
        if (!s.wall(n.first, n.second)) wanted.insert(l.at(n.first, n.second));
    std::set<Xy> region{s.seed};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (!s.wall(x, y) && wanted.count(l.at(x, y))) region.insert({x, y});
    return region;
}

const Xy sideSteps[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The recursive fill's order, walked with an explicit stack of (pixel, next side to try).
std::vector<Xy> depthFirstOrder(const Scene& s) {
    std::set<Xy> painted{s.seed};
    std::vector<Xy> order{s.seed};
    std::vector<std::pair<Xy, int>> frames{{s.seed, 0}};
    while (!frames.empty()) {
        auto& [p, side] = frames.back();
        if (side == 4) {
            frames.pop_back();
            continue;
        }
        const Xy n{p.first + sideSteps[side].first, p.second + sideSteps[side].second};
        ++side;
        if (s.wall(n.first, n.second) || painted.count(n)) continue;
        painted.insert(n);
        order.push_back(n);
        frames.push_back({n, 0});
    }
    return order;
}

// The stack fill's order: pixels enter a vector when painted and leave from its end.
std::vector<Xy> newestFirstOrder(const Scene& s) {
    std::set<Xy> painted{s.seed};
    std::vector<Xy> order{s.seed}, waiting{s.seed};
    while (!waiting.empty()) {
        const Xy p = waiting.back();
        waiting.pop_back();
        for (const Xy& d : sideSteps) {
            const Xy n{p.first + d.first, p.second + d.second};
            if (s.wall(n.first, n.second) || painted.count(n)) continue;
            painted.insert(n);
            order.push_back(n);
            waiting.push_back(n);
        }
    }
    return order;
}

// What the reference tests share: a scene drawn inside a wall three pixels thick.
template <typename Base>
class SceneTest : public Base {
protected:
    void draw(const Scene& s) {
        this->open();
        std::vector<std::string> picture(s.h + 6, std::string(s.w + 6, '#'));
        for (int y = 0; y < s.h; ++y) picture[y + 3].replace(3, s.w, s.rows[y]);
        drawPicture(picture, -3, -3);
    }
    // The pixels in fillColour inside the wall.
    std::set<Xy> painted(const Scene& s) {
        std::set<Xy> p;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (getpixel(x, y) == unsigned(wallColour) && s.rows[y][x] != '#') p.insert({x, y});
        return p;
    }
    void expectWallUntouched(const Scene& s) {
        for (int y = -6; y < s.h + 6; ++y)
            for (int x = -6; x < s.w + 6; ++x) {
                const bool inWall =
                    x >= -3 && y >= -3 && x < s.w + 3 && y < s.h + 3 && (x < 0 || y < 0 || x >= s.w || y >= s.h);
                const unsigned expected = inWall ? wallColour : 0;
                if (x >= 0 && y >= 0 && x < s.w && y < s.h) continue;
                ASSERT_EQ(getpixel(x, y), expected) << "outside the inside at " << x << "," << y << s.text();
            }
    }
    static constexpr int scenes = 150;
};
using Reference = SceneTest<FillTest>;

// Each fill of the table that paints pixel by pixel, on the same random scenes.
class PixelFillReference : public SceneTest<EachFill> {};
INSTANTIATE_TEST_SUITE_P(Table, PixelFillReference, ::testing::ValuesIn(fillsWhere(paintsPixels)), fillCaseName);

// The order that a reference walk gives, for the fills whose order one gives exactly; the queue
// fill's order is checked by its own property below.
using OrderReference = std::vector<Xy> (*)(const Scene&);
const std::map<std::string, OrderReference> orderReferences = {
    {"fillRecursive", depthFirstOrder},
    {"fillByStack", newestFirstOrder},
};

TEST_P(PixelFillReference, PaintsTheComponentInItsOwnOrder) {
    const auto reference = orderReferences.find(fillName());
    std::mt19937 rng(20240601);
    for (int i = 0; i < scenes; ++i) {
        const Scene s = randomScene(rng);
        const std::set<Xy> region = expectedRegion(s);
        std::set<Xy> regionOffWalls;
        for (const Xy& p : region)
            if (!s.wall(p.first, p.second)) regionOffWalls.insert(p);
        draw(s);
        const FillOutcome run = runFill(fill(), s.seed.first, s.seed.second);
        const std::vector<Xy> order = run.order();
        const std::set<Xy> traced(order.begin(), order.end());
        ASSERT_EQ(traced.size(), order.size()) << "a pixel painted twice" << s.text();
        ASSERT_EQ(traced, region) << s.text();
        ASSERT_EQ(painted(s), regionOffWalls) << s.text();
        expectWallUntouched(s);
        const long n = static_cast<long>(region.size());
        EXPECT_EQ(run.steps, n) << s.text();
        EXPECT_EQ(run.reads, 4 * n) << s.text();
        EXPECT_EQ(run.nodesAfter, 0);
        if (reference != orderReferences.end()) {
            ASSERT_EQ(order, reference->second(s)) << s.text();
        }
    }
}

// Breadth first: along the order the distance from the seed (fewest side steps through the
// region) never decreases; a pixel's parent is its earliest painted neighbour one step nearer
// the seed, and pixels come in the order their parents left the queue, brothers in the order
// left, up, right, down.
TEST_F(Reference, QueueFillPaintsInOrderOfDistance) {
    std::mt19937 rng(7);
    for (int i = 0; i < scenes; ++i) {
        const Scene s = randomScene(rng);
        draw(s);
        const std::vector<Xy> order = runFill(fillByQueue, s.seed.first, s.seed.second).order();
        std::map<Xy, std::size_t> position;
        for (std::size_t k = 0; k < order.size(); ++k) position[order[k]] = k;
        // Distances by relaxation over the painted set, in no particular order.
        std::map<Xy, int> distance;
        for (const Xy& p : order) distance[p] = 1 << 30;
        distance[s.seed] = 0;
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [p, d] : distance)
                for (const Xy& step : sideSteps) {
                    const auto it = distance.find({p.first + step.first, p.second + step.second});
                    if (it != distance.end() && it->second + 1 < d) d = it->second + 1, changed = true;
                }
        }
        for (std::size_t k = 1; k < order.size(); ++k)
            ASSERT_LE(distance[order[k - 1]], distance[order[k]]) << "at paint " << k << s.text();
        // The parent of a pixel is its neighbour at distance one less that left the queue first.
        std::vector<std::size_t> parents;
        for (std::size_t k = 1; k < order.size(); ++k) {
            std::size_t parent = order.size();
            for (const Xy& step : sideSteps) {
                const Xy n{order[k].first + step.first, order[k].second + step.second};
                if (distance.count(n) && distance[n] + 1 == distance[order[k]]) parent = std::min(parent, position[n]);
            }
            parents.push_back(parent);
        }
        ASSERT_TRUE(std::is_sorted(parents.begin(), parents.end())) << s.text();
        // Brought in by the same pixel: left, up, right, down.
        auto side = [&](std::size_t k) {
            const Xy& parent = order[parents[k - 1]];
            const Xy d{order[k].first - parent.first, order[k].second - parent.second};
            return std::find(std::begin(sideSteps), std::end(sideSteps), d) - std::begin(sideSteps);
        };
        for (std::size_t k = 2; k < order.size(); ++k)
            if (parents[k - 1] == parents[k - 2]) {
                ASSERT_LT(side(k - 1), side(k)) << "at paint " << k << s.text();
            }
    }
}

// Random walls inside are any thickness, so a look may step over one; the enclosure is three
// pixels thick, so nothing outside it changes. Every span is drawn once, over fillable pixels
// of its centre column, and its band covers it; it ends at walls.
TEST_F(Reference, SpanFillStaysInsideAndDrawsEachSpanOnce) {
    std::mt19937 rng(42);
    for (int i = 0; i < scenes; ++i) {
        const Scene s = randomScene(rng);
        draw(s);
        const FillOutcome run = runFill(fillSpans, s.seed.first, s.seed.second);
        expectWallUntouched(s);
        ASSERT_FALSE(run.rows.empty());
        EXPECT_EQ(run.rows[0].x, s.seed.first);
        std::set<Xy> centres;
        for (const TraceRow& r : run.rows) {
            ASSERT_TRUE(r.span);
            ASSERT_LE(r.top, r.y);
            ASSERT_GE(r.bottom, r.y);
            ASSERT_EQ(((r.x - s.seed.first) % 3 + 3) % 3, 0) << "centre columns are seed x + 3k" << s.text();
            for (int y = r.top; y <= r.bottom; ++y) {
                ASSERT_TRUE(centres.insert({r.x, y}).second) << "span drawn twice at " << r.x << "," << y << s.text();
                if (y != r.y) {
                    ASSERT_FALSE(s.wall(r.x, y)) << s.text();
                }
                // A span of one row is a line of one point, which the thick line widens up
                // and down (onto the walls that end it) rather than sideways.
                const int halfWidth = r.top == r.bottom ? 0 : 1;
                for (int x = r.x - halfWidth; x <= r.x + halfWidth; ++x)
                    ASSERT_EQ(getpixel(x, y), unsigned(wallColour)) << "band at " << x << "," << y << s.text();
            }
            ASSERT_TRUE(s.wall(r.x, r.top - 1) && s.wall(r.x, r.bottom + 1)) << "span ends at the walls" << s.text();
        }
        EXPECT_EQ(run.steps, static_cast<long>(run.rows.size()));
    }
}

}  // namespace
