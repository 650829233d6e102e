// Inner ring to outer ring: a containment tree by boxes, sorted sibling lists, children first.
#include "InnerToOuter.h"

#include "StopRequest.h"

#include "model/Ring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace brenvox {

namespace {

// A node of the tree. The links are indices into the node table; -1 is none.
struct Node {
    Path* path = nullptr;
    // The path's box, kept here so that the passes over long lists stay in one array.
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
};

// True when a box takes part in comparisons at all: a box with a NaN side never encloses, never
// meets and is never enclosed or met (every comparison with NaN is false).
bool comparable(const Node& n) {
    return !std::isnan(n.minX) && !std::isnan(n.minY) && !std::isnan(n.maxX) && !std::isnan(n.maxY);
}

// The members of the tasks of the tree building, each task's members in a k-d tree of their
// boxes as points (minX, minY, maxX, maxY): both questions the building asks (the first later
// member enclosing a box, the members meeting a box) are quadrant questions in those four
// coordinates. A task split into two keeps its tree for the larger side and builds a fresh one
// for the smaller side, so that every member is moved O(log n) times in all; members leave a
// tree by a mark (the tree a member belongs to now), the counts and the smallest index of the
// subtrees on its way to the top are mended.
class TaskIndex {
public:
    explicit TaskIndex(const std::vector<Node>& nodes)
        : m_boxes(nodes)
        , m_owner(nodes.size(), -1)
        , m_leaf(nodes.size(), -1) {}

    // A new tree of `members`; returns its number (-1 for none).
    int32_t make(std::vector<int32_t>& members) {
        if (members.empty())
            return -1;
        // Numbers are never reused: a task may still name an emptied tree.
        const int32_t id = int32_t(m_trees.size());
        m_trees.emplace_back();
        Tree& tree = m_trees[std::size_t(id)];
        tree.members.swap(members);
        tree.cells.clear();
        for (const int32_t m : tree.members)
            m_owner[std::size_t(m)] = id;
        tree.cells.reserve(2 * tree.members.size() / leafSize + 2);
        buildCell(id, 0, tree.members.size(), -1, 0);
        return id;
    }

    int32_t size(int32_t id) const {
        if (id < 0 || m_trees[std::size_t(id)].cells.empty())
            return 0;
        return m_trees[std::size_t(id)].cells[0].alive;
    }

    // The member with the smallest index; the tree must not be empty.
    int32_t first(int32_t id) const { return m_trees[std::size_t(id)].cells[0].minIndex; }

    // The tree a node belongs to, -1 once it is a root.
    int32_t owner(int32_t member) const { return m_owner[std::size_t(member)]; }

    void remove(int32_t member) {
        const int32_t id = m_owner[std::size_t(member)];
        m_owner[std::size_t(member)] = -1;
        Tree& tree = m_trees[std::size_t(id)];
        const bool counted = comparable(box(member));
        for (int32_t c = m_leaf[std::size_t(member)]; c >= 0;) {
            Cell& cell = tree.cells[std::size_t(c)];
            --cell.alive;
            if (counted)
                --cell.comparableAlive;
            if (cell.left < 0) {
                cell.minIndex = std::numeric_limits<int32_t>::max();
                for (std::size_t i = cell.begin; i < cell.end; ++i) {
                    const int32_t m = tree.members[i];
                    if (m_owner[std::size_t(m)] == id)
                        cell.minIndex = std::min(cell.minIndex, m);
                }
            } else {
                cell.minIndex = std::min(tree.cells[std::size_t(cell.left)].minIndex,
                                         tree.cells[std::size_t(cell.right)].minIndex);
            }
            c = cell.parent;
        }
        if (tree.cells[0].alive == 0) {
            tree.members = {};
            tree.cells = {};
        }
    }

    // The smallest member index above `after` whose box encloses `inner`'s strictly, or -1.
    int32_t firstEnclosing(int32_t id, int32_t inner, int32_t after) const {
        const Node& b = box(inner);
        if (!comparable(b))
            return -1;
        int32_t best = std::numeric_limits<int32_t>::max();
        firstEnclosingIn(id, 0, b, after, best);
        return best == std::numeric_limits<int32_t>::max() ? -1 : best;
    }

    // Splits the members of tree `id` by whether their boxes meet `root`'s box (which must be
    // comparable): the smaller side gets a tree of its own. Returns the trees of the meeting
    // members and of the others.
    std::pair<int32_t, int32_t> split(int32_t id, int32_t root) {
        const Node& r = box(root);
        const int32_t total = size(id);
        const int32_t half = total / 2;
        int32_t meeting = 0;
        countMeeting(id, 0, r, half + 1, meeting);
        const bool fewMeet = meeting <= half;
        std::vector<int32_t> moved;
        collect(id, 0, r, fewMeet, moved);
        for (const int32_t m : moved)
            remove(m);
        const int32_t rest = moved.size() == std::size_t(total) ? -1 : id;
        const int32_t fresh = make(moved);
        return fewMeet ? std::pair{fresh, rest} : std::pair{rest, fresh};
    }

private:
    static constexpr std::size_t leafSize = 8;

    struct Cell {
        // The extent of the comparable members' coordinates, (minX, minY, maxX, maxY).
        std::array<double, 4> low;
        std::array<double, 4> high;
        std::size_t begin = 0;
        std::size_t end = 0;
        int32_t left = -1;
        int32_t right = -1;
        int32_t parent = -1;
        int32_t alive = 0;
        int32_t comparableAlive = 0;
        int32_t minIndex = 0;
        // The largest index the cell ever held.
        int32_t maxIndex = 0;
    };

    struct Tree {
        std::vector<int32_t> members;
        std::vector<Cell> cells;
    };

    const Node& box(int32_t m) const { return m_boxes[std::size_t(m)]; }

    static double coordinate(const Node& n, int d) {
        return d == 0 ? n.minX : d == 1 ? n.minY : d == 2 ? n.maxX : n.maxY;
    }

    int32_t buildCell(int32_t id, std::size_t begin, std::size_t end, int32_t parent, int depth) {
        Tree& tree = m_trees[std::size_t(id)];
        const int32_t c = int32_t(tree.cells.size());
        tree.cells.emplace_back();
        {
            Cell& cell = tree.cells.back();
            cell.begin = begin;
            cell.end = end;
            cell.parent = parent;
            cell.low.fill(std::numeric_limits<double>::infinity());
            cell.high.fill(-std::numeric_limits<double>::infinity());
            cell.alive = int32_t(end - begin);
            cell.minIndex = std::numeric_limits<int32_t>::max();
            cell.maxIndex = -1;
            for (std::size_t i = begin; i < end; ++i) {
                const int32_t m = tree.members[i];
                cell.minIndex = std::min(cell.minIndex, m);
                cell.maxIndex = std::max(cell.maxIndex, m);
                const Node& n = box(m);
                if (!comparable(n))
                    continue;
                ++cell.comparableAlive;
                for (int d = 0; d < 4; ++d) {
                    cell.low[std::size_t(d)] = std::min(cell.low[std::size_t(d)], coordinate(n, d));
                    cell.high[std::size_t(d)] =
                        std::max(cell.high[std::size_t(d)], coordinate(n, d));
                }
            }
        }
        if (end - begin <= leafSize) {
            for (std::size_t i = begin; i < end; ++i)
                m_leaf[std::size_t(tree.members[i])] = c;
            return c;
        }
        // The coordinates cycle with the depth; the boxes without a comparable key sort last.
        const int d = depth % 4;
        const std::size_t middle = begin + (end - begin) / 2;
        auto key = [&](int32_t m) {
            const Node& n = box(m);
            return comparable(n) ? coordinate(n, d) : std::numeric_limits<double>::infinity();
        };
        std::nth_element(tree.members.begin() + std::ptrdiff_t(begin),
                         tree.members.begin() + std::ptrdiff_t(middle),
                         tree.members.begin() + std::ptrdiff_t(end),
                         [&](int32_t a, int32_t b) { return key(a) < key(b); });
        const int32_t left = buildCell(id, begin, middle, c, depth + 1);
        const int32_t right = buildCell(id, middle, end, c, depth + 1);
        Cell& cell = m_trees[std::size_t(id)].cells[std::size_t(c)];
        cell.left = left;
        cell.right = right;
        return c;
    }

    void firstEnclosingIn(int32_t id, int32_t c, const Node& b, int32_t after,
                          int32_t& best) const {
        const Tree& tree = m_trees[std::size_t(id)];
        const Cell& cell = tree.cells[std::size_t(c)];
        if (cell.comparableAlive == 0 || cell.maxIndex <= after || cell.minIndex >= best)
            return;
        if (!(cell.low[0] < b.minX && cell.low[1] < b.minY && cell.high[2] > b.maxX &&
              cell.high[3] > b.maxY))
            return;
        if (cell.left < 0) {
            for (std::size_t i = cell.begin; i < cell.end; ++i) {
                const int32_t m = tree.members[i];
                if (m > after && m < best && m_owner[std::size_t(m)] == id) {
                    const Node& a = box(m);
                    if (a.maxX > b.maxX && a.maxY > b.maxY && a.minX < b.minX && a.minY < b.minY)
                        best = m;
                }
            }
            return;
        }
        const Cell& left = tree.cells[std::size_t(cell.left)];
        const Cell& right = tree.cells[std::size_t(cell.right)];
        const bool leftFirst = left.minIndex <= right.minIndex;
        firstEnclosingIn(id, leftFirst ? cell.left : cell.right, b, after, best);
        firstEnclosingIn(id, leftFirst ? cell.right : cell.left, b, after, best);
    }

    static bool meets(const Node& o, const Node& r) {
        return o.maxX >= r.minX && o.maxY >= r.minY && o.minX <= r.maxX && o.minY <= r.maxY;
    }

    // Whether no comparable member of the cell meets `r`, or every one does.
    static bool meetsNone(const Cell& cell, const Node& r) {
        return !(cell.high[2] >= r.minX && cell.high[3] >= r.minY && cell.low[0] <= r.maxX &&
                 cell.low[1] <= r.maxY);
    }
    static bool meetsAll(const Cell& cell, const Node& r) {
        return cell.low[2] >= r.minX && cell.low[3] >= r.minY && cell.high[0] <= r.maxX &&
               cell.high[1] <= r.maxY;
    }

    // Counts the members meeting `r`, stopping once `count` reaches `limit`.
    void countMeeting(int32_t id, int32_t c, const Node& r, int32_t limit, int32_t& count) const {
        const Tree& tree = m_trees[std::size_t(id)];
        const Cell& cell = tree.cells[std::size_t(c)];
        if (count >= limit || cell.comparableAlive == 0 || meetsNone(cell, r))
            return;
        if (meetsAll(cell, r)) {
            count += cell.comparableAlive;
            return;
        }
        if (cell.left < 0) {
            for (std::size_t i = cell.begin; i < cell.end; ++i) {
                const int32_t m = tree.members[i];
                if (m_owner[std::size_t(m)] == id && meets(box(m), r))
                    ++count;
            }
            return;
        }
        countMeeting(id, cell.left, r, limit, count);
        countMeeting(id, cell.right, r, limit, count);
    }

    // Collects the members that meet `r` (`meeting`) or those that do not.
    void collect(int32_t id, int32_t c, const Node& r, bool meeting,
                 std::vector<int32_t>& out) const {
        const Tree& tree = m_trees[std::size_t(id)];
        const Cell& cell = tree.cells[std::size_t(c)];
        if (cell.alive == 0)
            return;
        if (meeting ? cell.comparableAlive == 0 || meetsNone(cell, r)
                    : cell.comparableAlive == cell.alive && meetsAll(cell, r))
            return;
        if (cell.left < 0) {
            for (std::size_t i = cell.begin; i < cell.end; ++i) {
                const int32_t m = tree.members[i];
                if (m_owner[std::size_t(m)] == id && meets(box(m), r) == meeting)
                    out.push_back(m);
            }
            return;
        }
        collect(id, cell.left, r, meeting, out);
        collect(id, cell.right, r, meeting, out);
    }

    const std::vector<Node>& m_boxes;
    // The tree each node belongs to (-1 once it is a root), and its leaf cell there.
    std::vector<int32_t> m_owner;
    std::vector<int32_t> m_leaf;
    std::vector<Tree> m_trees;
};

// The last position in [from, to) that `accept` takes, in a tree over the positions of a list
// (node k has children 2k and 2k + 1, position p is leaf `leaves` + p) where `passedOver(k)`
// tells that no position below inner node k can be taken. The search climbs from `to`
// leftwards, so that a match a few positions before `to` costs a few steps, not a descent from
// the top: the links of an exchange chain lie close together in a long list.
template <typename PassedOver, typename Accept>
std::size_t lastAccepted(std::size_t leaves, std::size_t from, std::size_t to,
                         const PassedOver& passedOver, const Accept& accept) {
    constexpr std::size_t none = std::size_t(-1);
    // The last match below node k, the right child first.
    auto below = [&](auto& self, std::size_t k) -> std::size_t {
        if (k >= leaves)
            return accept(k - leaves) ? k - leaves : none;
        if (passedOver(k))
            return none;
        const std::size_t right = self(self, 2 * k + 1);
        return right != none ? right : self(self, 2 * k);
    };
    // The nodes covering the range: those met on the right edge, right to left, come first;
    // those on the left edge are met left to right and taken afterwards in reverse.
    std::array<std::size_t, 64> lefts;
    std::size_t leftCount = 0;
    for (std::size_t l = leaves + from, r = leaves + to; l < r; l /= 2, r /= 2) {
        if (l & 1)
            lefts[leftCount++] = l++;
        if (r & 1) {
            const std::size_t found = below(below, --r);
            if (found != none)
                return found;
        }
    }
    while (leftCount > 0) {
        const std::size_t found = below(below, lefts[--leftCount]);
        if (found != none)
            return found;
    }
    return none;
}

// The smallest positions' tree size that holds `count` leaves.
std::size_t leavesFor(std::size_t count) {
    std::size_t leaves = 1;
    while (leaves < count)
        leaves *= 2;
    return leaves;
}

// The first pass over a long list whose centres share some y: the selection by y exchange by
// exchange. The exchanges for one i form a chain (the last j whose y is ahead of the node at i,
// then the last one before that j ahead of the node brought forward, ...), each link found in a
// tree over the positions holding the smallest key below each node. The key is y, or -y for the
// descending order (negation is exact); a NaN y is never ahead and nothing is ahead of it, and
// counts as +infinity in the tree, which no key lies below.
class KeyedPositions {
public:
    static constexpr std::size_t none = std::size_t(-1);

    KeyedPositions(const std::vector<Node>& nodes, const std::vector<int32_t>& list, bool ascending)
        : m_nodes(nodes)
        , m_list(list)
        , m_ascending(ascending)
        , m_leaves(leavesFor(list.size()))
        , m_low(2 * m_leaves, std::numeric_limits<double>::infinity()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            m_low[m_leaves + i] = treeKey(list[i]);
        for (std::size_t k = m_leaves - 1; k >= 1; --k)
            m_low[k] = std::min(m_low[2 * k], m_low[2 * k + 1]);
    }

    // The last position in (i, end) whose key lies below the key of the node at i.
    std::size_t lastAhead(std::size_t i, std::size_t end) const {
        const double current = key(m_list[i]);
        if (std::isnan(current))
            return none;
        return lastAccepted(
            m_leaves, i + 1, end, [&](std::size_t k) { return !(m_low[k] < current); },
            [&](std::size_t p) { return key(m_list[p]) < current; });
    }

    // Exchanges the nodes at i and j. The tree forgets position i: the searches of this i and
    // of every later one begin after it.
    void exchange(std::vector<int32_t>& list, std::size_t i, std::size_t j) {
        std::swap(list[i], list[j]);
        set(j, treeKey(list[j]));
    }

private:
    double key(int32_t node) const {
        const double y = m_nodes[std::size_t(node)].cy;
        return m_ascending ? y : -y;
    }
    double treeKey(int32_t node) const {
        const double k = key(node);
        return std::isnan(k) ? std::numeric_limits<double>::infinity() : k;
    }
    void set(std::size_t position, double value) {
        std::size_t k = m_leaves + position;
        m_low[k] = value;
        for (k /= 2; k >= 1; k /= 2)
            m_low[k] = std::min(m_low[2 * k], m_low[2 * k + 1]);
    }

    const std::vector<Node>& m_nodes;
    const std::vector<int32_t>& m_list;
    bool m_ascending;
    std::size_t m_leaves;
    std::vector<double> m_low;
};

// The rows of a long sibling list. The centres are kept in list order in two arrays, cut into
// blocks of a few dozen positions, and a tree over the blocks holds the extent of the centres
// below each node (centres with a NaN coordinate never come forward and are left out), so that
// whole ranges can be passed over when none of their centres can lie on the start side at a
// slope within the limit. Floating-point subtraction and division are monotone, so the bounds
// computed from the extent with the same operations bound every centre's own differences and
// slope. Within a block the centres are looked at one by one, the last first: a test without
// division that lets through every centre the exact test could take (its bound is a little
// wider than the limit), then the exact test.
class RowNeighbours {
public:
    static constexpr std::size_t none = std::size_t(-1);

    RowNeighbours(const std::vector<Node>& nodes, const std::vector<int32_t>& list,
                  bool leftToRight, double slopeLimit)
        : m_leftToRight(leftToRight)
        , m_limit(slopeLimit)
        , m_wideLimit(slopeLimit * (1.0 + std::ldexp(1.0, -50)))
        , m_leaves(leavesFor((list.size() + blockSize - 1) / blockSize))
        , m_extent(2 * m_leaves) {
        m_x.reserve(list.size());
        m_y.reserve(list.size());
        for (const int32_t node : list) {
            m_x.push_back(nodes[std::size_t(node)].cx);
            m_y.push_back(nodes[std::size_t(node)].cy);
        }
        for (std::size_t b = 0; b * blockSize < list.size(); ++b)
            m_extent[m_leaves + b] = blockExtent(b);
        for (std::size_t k = m_leaves - 1; k >= 1; --k)
            m_extent[k] = merged(m_extent[2 * k], m_extent[2 * k + 1]);
    }

    // The last position in (i, end) whose centre lies on the start side of the centre at i at
    // a slope strictly within the limit.
    std::size_t lastOnStartSide(std::size_t i, std::size_t end) const {
        const double cx = m_x[i], cy = m_y[i];
        if (std::isnan(cx) || std::isnan(cy) || end <= i + 1)
            return none;
        const std::size_t from = i + 1;
        std::size_t found = none;
        lastAccepted(
            m_leaves, from / blockSize, (end - 1) / blockSize + 1,
            [&](std::size_t k) { return passedOver(m_extent[k], cx, cy); },
            [&](std::size_t b) {
                if (passedOver(m_extent[m_leaves + b], cx, cy))
                    return false;
                found = lastInBlock(std::max(b * blockSize, from),
                                    std::min(b * blockSize + blockSize, end), cx, cy);
                return found != none;
            });
        return found;
    }

    // Exchanges the nodes at i and j. The tree forgets position i: the searches of this i and
    // of every later one begin after it.
    void exchange(std::vector<int32_t>& list, std::size_t i, std::size_t j) {
        std::swap(list[i], list[j]);
        std::swap(m_x[i], m_x[j]);
        std::swap(m_y[i], m_y[j]);
        std::size_t k = m_leaves + j / blockSize;
        m_extent[k] = blockExtent(j / blockSize);
        for (k /= 2; k >= 1; k /= 2)
            m_extent[k] = merged(m_extent[2 * k], m_extent[2 * k + 1]);
    }

private:
    static constexpr std::size_t blockSize = 32;

    // Empty when its minimum x lies above its maximum (a centre's own extent never does).
    struct Extent {
        double minX = std::numeric_limits<double>::infinity();
        double maxX = -std::numeric_limits<double>::infinity();
        double minY = std::numeric_limits<double>::infinity();
        double maxY = -std::numeric_limits<double>::infinity();
        bool empty() const { return minX > maxX; }
    };

    Extent blockExtent(std::size_t b) const {
        Extent e;
        const std::size_t end = std::min(b * blockSize + blockSize, m_x.size());
        for (std::size_t p = b * blockSize; p < end; ++p) {
            if (std::isnan(m_x[p]) || std::isnan(m_y[p]))
                continue;
            e.minX = std::min(e.minX, m_x[p]);
            e.maxX = std::max(e.maxX, m_x[p]);
            e.minY = std::min(e.minY, m_y[p]);
            e.maxY = std::max(e.maxY, m_y[p]);
        }
        return e;
    }
    static Extent merged(const Extent& a, const Extent& b) {
        return {std::min(a.minX, b.minX), std::max(a.maxX, b.maxX), std::min(a.minY, b.minY),
                std::max(a.maxY, b.maxY)};
    }

    // Whether no centre of the extent can be on the start side of (cx, cy) within the limit.
    bool passedOver(const Extent& e, double cx, double cy) const {
        if (e.empty())
            return true;
        // The largest distance along x on the start side, when there is a start side.
        double widest;
        if (m_leftToRight) {
            if (e.minX - cx >= 0.0)
                return true;
            widest = cx - e.minX;
        } else {
            if (e.maxX - cx <= 0.0)
                return true;
            widest = e.maxX - cx;
        }
        const double nearest = cy < e.minY ? e.minY - cy : cy > e.maxY ? cy - e.maxY : 0.0;
        return nearest / widest >= m_limit;
    }

    // The last position in [low, high) whose centre comes forward before (cx, cy).
    std::size_t lastInBlock(std::size_t low, std::size_t high, double cx, double cy) const {
        for (std::size_t p = high; p > low;) {
            --p;
            const double dx = m_x[p] - cx;
            // The distance towards the start side: the slope test asks |dy| / width < limit.
            // Rounding the division changes its quotient by less than 2^-52 of it, far less
            // than the wider limit lets through; a width so small that the product could
            // underflow goes to the exact test as it is.
            const double width = m_leftToRight ? -dx : dx;
            if (!(width > 0.0))
                continue;
            const double dy = m_y[p] - cy;
            if (!(std::fabs(dy) < m_wideLimit * width || width < 1e-290))
                continue;
            const double slope = dy / dx;
            if (slope > -m_limit && slope < m_limit)
                return p;
        }
        return none;
    }

    bool m_leftToRight;
    double m_limit;
    double m_wideLimit;
    std::size_t m_leaves;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<Extent> m_extent;
};

class Tree {
public:
    explicit Tree(Path* paths) {
        for (Path& path : ringOf(paths)) {
            Node node;
            node.path = &path;
            node.minX = path.boxMin.x;
            node.minY = path.boxMin.y;
            node.maxX = path.boxMax.x;
            node.maxY = path.boxMax.y;
            node.cx = (path.boxMin.x + path.boxMax.x) / 2.0;
            node.cy = (path.boxMin.y + path.boxMax.y) / 2.0;
            m_nodes.push_back(node);
        }
    }

    std::size_t size() const { return m_nodes.size(); }

    // Builds the tree and returns the first root. A task is a list still to be split, held as a
    // tree of the index; its members keep their ring order, so that "the first later member"
    // is the smallest index above a member's.
    //
    // The outermost member of a task is found along a chain (the first member, the first later
    // one enclosing it, the first later one enclosing that, ...). Every link but the last ends
    // in a member enclosed by the root, so those links are the start of the chain of the root's
    // children too: only the search after the root's index is left for them. The chain lives
    // on one stack: a children task is taken up right after its parent, with the parent's chain
    // less its root; every member of it becomes a root within the children's subtree, so the
    // stack is empty again when the parent's other members are taken up.
    int32_t build(StopRequest* stop) {
        struct Task {
            int32_t members;
            int32_t* slot;
            // For the children of a root: the root, after which the chain goes on.
            int32_t resumeAfter;
        };
        TaskIndex index(m_nodes);
        std::vector<int32_t> all(m_nodes.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = int32_t(i);
        int32_t firstRoot = -1;
        std::vector<Task> tasks{{index.make(all), &firstRoot, -1}};
        std::vector<int32_t> chain;
        while (!tasks.empty()) {
            if (stop && stop->stopRequested())
                return -1;
            const Task task = tasks.back();
            tasks.pop_back();
            if (index.size(task.members) == 0)
                continue;
            int32_t after = task.resumeAfter;
            if (chain.empty()) {
                chain.push_back(index.first(task.members));
                after = chain.back();
            }
            for (;;) {
                const int32_t next = index.firstEnclosing(task.members, chain.back(), after);
                if (next < 0)
                    break;
                chain.push_back(next);
                after = next;
            }
            const int32_t root = chain.back();
            chain.pop_back();
            *task.slot = root;
            index.remove(root);
            int32_t children = -1;
            int32_t others = task.members;
            if (index.size(task.members) > 0 && comparable(m_nodes[std::size_t(root)]))
                std::tie(children, others) = index.split(task.members, root);
            // A box with a side at infinity can be enclosed without meeting its encloser
            // (its minimum beyond its maximum): the children keep the links of the chain up
            // to the first member that is not theirs, and search on after that member.
            int32_t resumeAfter = root;
            for (std::size_t k = 0; k < chain.size(); ++k) {
                if (index.owner(chain[k]) != children) {
                    resumeAfter = chain[k];
                    chain.resize(k);
                    break;
                }
            }
            // The slots are members of the node table, which no longer grows.
            Node& rootNode = m_nodes[std::size_t(root)];
            tasks.push_back({others, &rootNode.nextSibling, -1});
            tasks.push_back({children, &rootNode.firstChild, resumeAfter});
        }
        return firstRoot;
    }

    // Sorts every sibling list of the tree below `first` (itself a sibling list); returns the
    // new first node of that list.
    int32_t sortAll(int32_t first, CornerType corner, double slopeLimit, StopRequest* stop) {
        // The slots that head a sibling list, visited breadth-wise; sorting a list rewrites its
        // slot and the nextSibling links, never the firstChild slots of the other lists.
        int32_t top = first;
        std::vector<int32_t*> slots{&top};
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (stop && stop->stopRequested())
                return -1;
            std::vector<int32_t> list;
            for (int32_t node = *slots[s]; node >= 0; node = m_nodes[std::size_t(node)].nextSibling)
                list.push_back(node);
            sortList(list, corner, slopeLimit);
            *slots[s] = list.front();
            for (std::size_t i = 0; i < list.size(); ++i)
                m_nodes[std::size_t(list[i])].nextSibling = i + 1 < list.size() ? list[i + 1] : -1;
            for (const int32_t node : list) {
                if (m_nodes[std::size_t(node)].firstChild >= 0)
                    slots.push_back(&m_nodes[std::size_t(node)].firstChild);
            }
        }
        return top;
    }

    // The paths in emission order: every path after all paths of its subtree, siblings in
    // order (the deepest first child is emitted and removed, again and again).
    std::vector<Path*> emit(int32_t first) const {
        std::vector<Path*> order;
        order.reserve(m_nodes.size());
        // Each stack entry is a node whose children are still to be emitted before it.
        std::vector<int32_t> stack;
        for (int32_t root = first; root >= 0;) {
            for (int32_t node = root; node >= 0; node = m_nodes[std::size_t(node)].firstChild)
                stack.push_back(node);
            int32_t next = -1;
            while (!stack.empty()) {
                const int32_t node = stack.back();
                stack.pop_back();
                order.push_back(m_nodes[std::size_t(node)].path);
                const int32_t sibling = m_nodes[std::size_t(node)].nextSibling;
                if (sibling >= 0) {
                    if (stack.empty()) {
                        next = sibling; // the next root
                    } else {
                        for (int32_t n = sibling; n >= 0; n = m_nodes[std::size_t(n)].firstChild)
                            stack.push_back(n);
                    }
                    if (stack.empty())
                        break;
                }
            }
            root = next;
        }
        return order;
    }

private:
    // Sorts a sibling list by the two exchange passes. Each pass, for one position i, walks j
    // from the back and exchanges whenever the node at j is ahead of the node now at i.
    void sortList(std::vector<int32_t>& list, CornerType corner, double slopeLimit) const {
        const bool ascendingY = corner == CornerType::TopLeft || corner == CornerType::TopRight;
        const bool leftToRight = corner == CornerType::TopLeft || corner == CornerType::BottomLeft;
        const std::size_t n = list.size();
        auto node = [&](std::size_t i) -> const Node& { return m_nodes[std::size_t(list[i])]; };
        if (n < shortList) {
            for (std::size_t i = 0; i + 1 < n; ++i) {
                for (std::size_t j = n - 1; j > i; --j) {
                    const bool ahead =
                        ascendingY ? node(j).cy < node(i).cy : node(j).cy > node(i).cy;
                    if (ahead)
                        std::swap(list[i], list[j]);
                }
            }
            for (std::size_t i = 0; i + 1 < n; ++i) {
                for (std::size_t j = n - 1; j > i; --j) {
                    const double dx = node(j).cx - node(i).cx;
                    const bool startSide = leftToRight ? dx < 0.0 : dx > 0.0;
                    if (!startSide)
                        continue;
                    const double slope = (node(j).cy - node(i).cy) / dx;
                    if (slope > -slopeLimit && slope < slopeLimit)
                        std::swap(list[i], list[j]);
                }
            }
            return;
        }
        if (!sortByDistinctY(list, ascendingY)) {
            KeyedPositions keys(m_nodes, list, ascendingY);
            for (std::size_t i = 0; i + 1 < n; ++i) {
                for (std::size_t end = n;;) {
                    const std::size_t j = keys.lastAhead(i, end);
                    if (j == KeyedPositions::none)
                        break;
                    keys.exchange(list, i, j);
                    end = j;
                }
            }
        }
        if (!(slopeLimit > 0.0))
            return; // no slope lies strictly within +-slopeLimit
        // The exchanges for one i form a chain (the last j coming forward before the node at
        // i, then the last one before that j coming forward before the node brought forward,
        // ...) and nothing else moves: a tree over the positions finds each link.
        RowNeighbours neighbours(m_nodes, list, leftToRight, slopeLimit);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (std::size_t end = n;;) {
                const std::size_t j = neighbours.lastOnStartSide(i, end);
                if (j == RowNeighbours::none)
                    break;
                neighbours.exchange(list, i, j);
                end = j;
            }
        }
    }

    // The first pass when no two centres share a y: it then brings the nearest remaining y to
    // each position in turn, which is sorting; a centre whose y is NaN is never ahead and no y
    // is ahead of it, so it keeps its position. Returns false, the list unchanged, on a tie
    // (the order of equal ys follows the exchanges, which only the pass itself gives).
    bool sortByDistinctY(std::vector<int32_t>& list, bool ascendingY) const {
        std::vector<int32_t> keyed;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!std::isnan(m_nodes[std::size_t(list[i])].cy)) {
                keyed.push_back(list[i]);
                positions.push_back(i);
            }
        }
        auto y = [&](int32_t n) { return m_nodes[std::size_t(n)].cy; };
        if (ascendingY)
            std::sort(keyed.begin(), keyed.end(),
                      [&](int32_t a, int32_t b) { return y(a) < y(b); });
        else
            std::sort(keyed.begin(), keyed.end(),
                      [&](int32_t a, int32_t b) { return y(a) > y(b); });
        for (std::size_t k = 1; k < keyed.size(); ++k) {
            if (y(keyed[k - 1]) == y(keyed[k]))
                return false;
        }
        for (std::size_t k = 0; k < keyed.size(); ++k)
            list[positions[k]] = keyed[k];
        return true;
    }

    // Below this length a sibling list is sorted by the passes as they stand.
    static constexpr std::size_t shortList = 64;

    std::vector<Node> m_nodes;
};

} // namespace

bool orderInnerToOuter(PenLayer& layer, CornerType corner, double slopeLimit, StopRequest* stop) {
    if (!layer.paths || layer.paths->next == layer.paths)
        return !(stop && stop->stopRequested());
    Tree tree(layer.paths);
    int32_t first = tree.build(stop);
    if (first < 0)
        return false;
    first = tree.sortAll(first, corner, slopeLimit, stop);
    if (first < 0)
        return false;
    const std::vector<Path*> order = tree.emit(first);
    if (stop && stop->stopRequested())
        return false;
    // Relinking the paths in the new order; every path of the ring appears exactly once.
    Path* head = nullptr;
    for (Path* path : order) {
        path->prev = path->next = path;
        ringAppend(head, path);
    }
    layer.paths = head;
    return true;
}

} // namespace brenvox
