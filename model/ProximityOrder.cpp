// Ordering the paths of each layer by proximity, through a k-d tree over the paths' end points.
#include "CleanUp.h"

#include "ProximityScan.h"
#include "Ring.h"
#include "RingOps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace brenvox {

namespace {

constexpr uint32_t noNode = std::numeric_limits<uint32_t>::max();
constexpr double infiniteDistance = std::numeric_limits<double>::infinity();

// The best candidate so far: least distance, and on equal distances the least position in the
// layer's original ring order. Positions stand in for "first seen" of the plain scan because the
// remaining paths keep their ring order while the scan removes them.
struct Candidate {
    double distance;
    uint32_t path;
};

bool precedes(double distance, uint32_t path, const Candidate& best) {
    return distance < best.distance || (distance == best.distance && path < best.path);
}

// A k-d tree over the finite end points of the remaining paths, with deletion.
//
// Each node keeps the box of its points that are still alive and the least path position among
// them, so that a search can skip a subtree whose nearest possible (distance, position) cannot
// beat the best found. The box bound is computed with the same subtraction, squaring and
// addition as the distances themselves; rounding is monotonic, so the bound never exceeds the
// distance of any point inside the box and no tie is lost to pruning. Ends with an infinite or
// NaN coordinate are not stored: their distance to anything is +infinity, which the search's
// starting candidate already covers.
class EndPointTree {
public:
    struct EndPoint {
        double x;
        double y;
        uint32_t path;
    };

    EndPointTree(std::vector<EndPoint> points, std::size_t pathCount)
        : m_points(std::move(points))
        , m_positions(pathCount, {noNode, noNode}) {
        if (m_points.empty())
            return;
        m_nodes.reserve(2 * (m_points.size() / leafSize + 1));
        m_leafOf.resize(m_points.size());
        build(0, static_cast<uint32_t>(m_points.size()), noNode);
        for (uint32_t position = 0; position < m_points.size(); ++position) {
            auto& slots = m_positions[m_points[position].path];
            (slots[0] == noNode ? slots[0] : slots[1]) = position;
        }
    }

    // Removes the end points of a path; they are no longer found.
    void remove(uint32_t path) {
        for (uint32_t position : m_positions[path]) {
            if (position == noNode)
                continue;
            m_points[position].path = noNode;
            refit(m_leafOf[position]);
        }
    }

    // Improves `best` with every alive end point nearer to (x, y), which must be finite.
    void search(double x, double y, Candidate& best) const {
        if (!m_nodes.empty())
            search(0, x, y, best);
    }

private:
    static constexpr uint32_t leafSize = 8;

    struct Node {
        double minX = infiniteDistance;
        double minY = infiniteDistance;
        double maxX = -infiniteDistance;
        double maxY = -infiniteDistance;
        uint32_t begin = 0;
        uint32_t end = 0;
        uint32_t left = noNode; // both children, or none for a leaf
        uint32_t right = noNode;
        uint32_t parent = noNode;
        uint32_t leastPath = noNode; // noNode: no alive point below
    };

    uint32_t build(uint32_t begin, uint32_t end, uint32_t parent) {
        const auto index = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back({});
        m_nodes[index].begin = begin;
        m_nodes[index].end = end;
        m_nodes[index].parent = parent;
        if (end - begin <= leafSize) {
            for (uint32_t position = begin; position < end; ++position)
                m_leafOf[position] = index;
            refitLeaf(m_nodes[index]);
            return index;
        }
        double minX = infiniteDistance, minY = infiniteDistance, maxX = -infiniteDistance,
               maxY = -infiniteDistance;
        for (uint32_t position = begin; position < end; ++position) {
            minX = std::min(minX, m_points[position].x);
            maxX = std::max(maxX, m_points[position].x);
            minY = std::min(minY, m_points[position].y);
            maxY = std::max(maxY, m_points[position].y);
        }
        const bool splitX = maxX - minX >= maxY - minY;
        const uint32_t middle = begin + (end - begin) / 2;
        std::nth_element(m_points.begin() + begin, m_points.begin() + middle,
                         m_points.begin() + end, [splitX](const EndPoint& a, const EndPoint& b) {
                             return splitX ? a.x < b.x : a.y < b.y;
                         });
        const uint32_t left = build(begin, middle, index);
        const uint32_t right = build(middle, end, index);
        m_nodes[index].left = left;
        m_nodes[index].right = right;
        refitInner(m_nodes[index]);
        return index;
    }

    void refitLeaf(Node& node) {
        node.minX = node.minY = infiniteDistance;
        node.maxX = node.maxY = -infiniteDistance;
        node.leastPath = noNode;
        for (uint32_t position = node.begin; position < node.end; ++position) {
            const EndPoint& point = m_points[position];
            if (point.path == noNode)
                continue;
            node.minX = std::min(node.minX, point.x);
            node.minY = std::min(node.minY, point.y);
            node.maxX = std::max(node.maxX, point.x);
            node.maxY = std::max(node.maxY, point.y);
            node.leastPath = std::min(node.leastPath, point.path);
        }
    }

    void refitInner(Node& node) {
        const Node& left = m_nodes[node.left];
        const Node& right = m_nodes[node.right];
        node.minX = std::min(left.minX, right.minX);
        node.minY = std::min(left.minY, right.minY);
        node.maxX = std::max(left.maxX, right.maxX);
        node.maxY = std::max(left.maxY, right.maxY);
        node.leastPath = std::min(left.leastPath, right.leastPath);
    }

    // Shrinks a leaf to its alive points and its ancestors after it, as far as anything changes.
    void refit(uint32_t leaf) {
        refitLeaf(m_nodes[leaf]);
        for (uint32_t index = m_nodes[leaf].parent; index != noNode;
             index = m_nodes[index].parent) {
            Node& node = m_nodes[index];
            const Node before = node;
            refitInner(node);
            if (node.minX == before.minX && node.minY == before.minY && node.maxX == before.maxX &&
                node.maxY == before.maxY && node.leastPath == before.leastPath)
                break;
        }
    }

    // The least distance any point in the node's box can have from (x, y). An empty node's box
    // is inverted, which gives a bound that search never uses (it checks leastPath first).
    static double bound(const Node& node, double x, double y) {
        const double nearestX = x < node.minX ? node.minX : x > node.maxX ? node.maxX : x;
        const double nearestY = y < node.minY ? node.minY : y > node.maxY ? node.maxY : y;
        return proximity::squaredDistance(nearestX, nearestY, x, y);
    }

    void search(uint32_t index, double x, double y, Candidate& best) const {
        const Node& node = m_nodes[index];
        if (node.left == noNode) {
            for (uint32_t position = node.begin; position < node.end; ++position) {
                const EndPoint& point = m_points[position];
                if (point.path == noNode)
                    continue;
                const double distance = proximity::squaredDistance(point.x, point.y, x, y);
                if (precedes(distance, point.path, best))
                    best = {distance, point.path};
            }
            return;
        }
        uint32_t first = node.left;
        uint32_t second = node.right;
        double firstBound = infiniteDistance;
        double secondBound = infiniteDistance;
        if (m_nodes[first].leastPath != noNode)
            firstBound = bound(m_nodes[first], x, y);
        if (m_nodes[second].leastPath != noNode)
            secondBound = bound(m_nodes[second], x, y);
        if (secondBound < firstBound) {
            std::swap(first, second);
            std::swap(firstBound, secondBound);
        }
        // The second bound is checked against the best after the first child has improved it.
        if (m_nodes[first].leastPath != noNode &&
            precedes(firstBound, m_nodes[first].leastPath, best))
            search(first, x, y, best);
        if (m_nodes[second].leastPath != noNode &&
            precedes(secondBound, m_nodes[second].leastPath, best))
            search(second, x, y, best);
    }

    std::vector<EndPoint> m_points;                   // in leaf order; path noNode once removed
    std::vector<Node> m_nodes;                        // node 0 is the root
    std::vector<uint32_t> m_leafOf;                   // leaf node of each point position
    std::vector<std::array<uint32_t, 2>> m_positions; // point positions of each path
};

bool isFinite(const PointRecord& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Layers of fewer paths are ordered on the calling thread: a thread costs about as much as
// ordering a few hundred paths.
constexpr std::size_t pathsWorthAThread = 4096;

bool hasPathsAtLeast(const PenLayer& layer, std::size_t count) {
    std::size_t seen = 0;
    for (const Path& path : ringOf(layer.paths)) {
        static_cast<void>(path);
        if (++seen >= count)
            return true;
    }
    return false;
}

void orderLayer(PenLayer& layer) {
    std::vector<Path*> paths;
    for (Path& path : ringOf(layer.paths))
        paths.push_back(&path);
    const std::size_t count = paths.size();
    if (count < 2)
        return;
    // Positions of paths and of their ends are 32-bit; a layer of more than 2^31 paths (hundreds
    // of gigabytes) keeps the plain scan.
    if (count > noNode / 2) {
        proximity::orderLayerByScan(layer);
        return;
    }

    std::vector<proximity::PathEnds> ends(count);
    std::vector<EndPointTree::EndPoint> points;
    points.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        ends[i] = proximity::endsOf(*paths[i]);
        if (i == 0)
            continue; // the first path is chosen before any search
        for (const PointRecord* end : {&ends[i].first, &ends[i].last}) {
            if (isFinite(*end))
                points.push_back({end->x, end->y, static_cast<uint32_t>(i)});
        }
    }
    EndPointTree tree(std::move(points), count);

    std::vector<bool> taken(count, false);
    taken[0] = true;
    uint32_t leastRemaining = 1;
    std::vector<uint32_t> order;
    order.reserve(count);
    order.push_back(0);
    uint32_t chosen = 0;
    for (std::size_t step = 1; step < count; ++step) {
        while (taken[leastRemaining])
            ++leastRemaining;
        // Every remaining path is at most infinitely far, so the earliest of them is where the
        // plain scan would stand if nothing were nearer.
        Candidate best{infiniteDistance, leastRemaining};
        for (const PointRecord* end : {&ends[chosen].first, &ends[chosen].last}) {
            if (isFinite(*end))
                tree.search(end->x, end->y, best);
        }
        chosen = best.path;
        taken[chosen] = true;
        tree.remove(chosen);
        order.push_back(chosen);
    }

    Path* head = nullptr;
    for (uint32_t index : order) {
        Path* path = paths[index];
        path->prev = path->next = path;
        ringAppend(head, path);
    }
    layer.paths = head;
}

} // namespace

void orderPathsByProximity(PenLayer* head) {
    // Each layer is ordered on its own and touches nothing of the others (its paths are only
    // relinked among themselves, no record is made or freed), so large layers are ordered side
    // by side on threads of their own; small ones are not worth a thread.
    std::vector<PenLayer*> large;
    for (PenLayer& layer : ringOf(head)) {
        if (hasPathsAtLeast(layer, pathsWorthAThread))
            large.push_back(&layer);
        else
            orderLayer(layer);
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(large.size());
    auto work = [&] {
        for (std::size_t i = next++; i < large.size(); i = next++) {
            try {
                orderLayer(*large[i]);
            } catch (...) {
                failures[i] = std::current_exception(); // the layer is left as it was
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted =
        std::min<std::size_t>(large.size(), std::max(1u, std::thread::hardware_concurrency()));
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no thread: the calling one does the rest
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    assertRingsSound(head, "orderPathsByProximity");
}

} // namespace brenvox
