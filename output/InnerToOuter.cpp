// Inner ring to outer ring: a containment tree by boxes, sorted sibling lists, children first.
#include "InnerToOuter.h"

#include "StopRequest.h"

#include "model/Ring.h"

#include <algorithm>
#include <cstddef>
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

    // Builds the tree and returns the first root. Every list is a range of one index array:
    // splitting a range leaves its children and its other nodes as two adjacent ranges, in
    // their order, so no list is ever copied and an explicit stack keeps deeply nested drawings
    // off the call stack.
    int32_t build(StopRequest* stop) {
        struct Task {
            std::size_t begin;
            std::size_t end;
            int32_t* slot;
        };
        std::vector<int32_t> order(m_nodes.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int32_t(i);
        std::vector<int32_t> others;
        int32_t firstRoot = -1;
        std::vector<Task> tasks{{0, order.size(), &firstRoot}};
        while (!tasks.empty()) {
            if (stop && stop->stopRequested())
                return -1;
            const Task task = tasks.back();
            tasks.pop_back();
            if (task.begin == task.end)
                continue;
            const int32_t root = outermost(order, task.begin, task.end);
            *task.slot = root;
            // Children stay at the front of the range, in order; the others follow them.
            std::size_t children = task.begin;
            others.clear();
            for (std::size_t i = task.begin; i < task.end; ++i) {
                const int32_t node = order[i];
                if (node == root)
                    continue;
                if (meets(node, root))
                    order[children++] = node;
                else
                    others.push_back(node);
            }
            std::copy(others.begin(), others.end(), order.begin() + std::ptrdiff_t(children));
            const std::size_t othersEnd = children + others.size();
            // The slots are members of the node table, which no longer grows.
            tasks.push_back({children, othersEnd, &m_nodes[std::size_t(root)].nextSibling});
            tasks.push_back({task.begin, children, &m_nodes[std::size_t(root)].firstChild});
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
    // True when the box of `a` encloses the box of `b` strictly on all four sides.
    bool encloses(int32_t a, int32_t b) const {
        const Node& p = m_nodes[std::size_t(a)];
        const Node& q = m_nodes[std::size_t(b)];
        return p.maxX > q.maxX && p.maxY > q.maxY && p.minX < q.minX && p.minY < q.minY;
    }

    // True when the boxes overlap or touch.
    bool meets(int32_t other, int32_t root) const {
        const Node& o = m_nodes[std::size_t(other)];
        const Node& r = m_nodes[std::size_t(root)];
        return o.maxX >= r.minX && o.maxY >= r.minY && o.minX <= r.maxX && o.minY <= r.maxY;
    }

    // One pass over a range: a later node replaces the best when it encloses it.
    int32_t outermost(const std::vector<int32_t>& order, std::size_t begin, std::size_t end) const {
        int32_t best = order[begin];
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (encloses(order[i], best))
                best = order[i];
        }
        return best;
    }

    void sortList(std::vector<int32_t>& list, CornerType corner, double slopeLimit) const {
        const bool ascendingY = corner == CornerType::TopLeft || corner == CornerType::TopRight;
        const bool leftToRight = corner == CornerType::TopLeft || corner == CornerType::BottomLeft;
        const std::size_t n = list.size();
        auto node = [&](std::size_t i) -> const Node& { return m_nodes[std::size_t(list[i])]; };
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (std::size_t j = n - 1; j > i; --j) {
                const bool ahead = ascendingY ? node(j).cy < node(i).cy : node(j).cy > node(i).cy;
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
    }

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
