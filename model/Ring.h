// Circular doubly linked rings: link primitives, a range-for walk and a move-only owner.
#pragma once

#include "PenLayer.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace brenvox {

// A node type of a ring has `prev` and `next` pointers of its own type. A new node is a ring of
// its own; an empty ring is a null head. Every primitive here leaves every ring it touches closed.

// The last node of a ring (the head's predecessor), or null for an empty ring.
template <class T>
T* ringLast(T* head) {
    return head ? head->prev : nullptr;
}

// Appends a lone node at the end of the ring; an empty ring becomes the node alone.
template <class T>
void ringAppend(T*& head, T* node) {
    if (!head) {
        node->prev = node->next = node;
        head = node;
        return;
    }
    T* last = head->prev;
    node->prev = last;
    node->next = head;
    last->next = node;
    head->prev = node;
}

// Inserts a lone node before `position`, a node of the ring; before the head it becomes the head.
template <class T>
void ringInsertBefore(T*& head, T* position, T* node) {
    T* before = position->prev;
    node->prev = before;
    node->next = position;
    before->next = node;
    position->prev = node;
    if (position == head)
        head = node;
}

// Inserts a lone node after `position`, a node of a ring; the head does not change.
template <class T>
void ringInsertAfter(T* position, T* node) {
    T* after = position->next;
    node->prev = position;
    node->next = after;
    position->next = node;
    after->prev = node;
}

// Takes a node out of its ring and returns its successor, or null when the ring became empty.
// The head moves on when the head goes. The node is left as a lone ring.
template <class T>
T* ringUnlink(T*& head, T* node) {
    T* successor = node->next;
    if (successor == node) {
        head = nullptr;
        successor = nullptr;
    } else {
        node->prev->next = successor;
        successor->prev = node->prev;
        if (head == node)
            head = successor;
    }
    node->prev = node->next = node;
    return successor;
}

// Appends the whole ring `other` after the last node of `head`; `other` is consumed.
template <class T>
void ringSplice(T*& head, T* other) {
    if (!other)
        return;
    if (!head) {
        head = other;
        return;
    }
    T* last = head->prev;
    T* otherLast = other->prev;
    last->next = other;
    other->prev = last;
    otherLast->next = head;
    head->prev = otherLast;
}

// Number of nodes of a ring.
template <class T>
std::size_t ringSize(const T* head) {
    if (!head)
        return 0;
    std::size_t count = 0;
    const T* node = head;
    do {
        ++count;
        node = node->next;
    } while (node != head);
    return count;
}

// True when every node's neighbours point back at it and the walk returns to the head. Walks at
// most `limit` nodes so that a corrupted ring cannot loop for ever.
template <class T>
bool ringLinksSound(const T* head, std::size_t limit = std::size_t(1) << 32) {
    if (!head)
        return true;
    const T* node = head;
    for (std::size_t i = 0; i < limit; ++i) {
        if (!node->next || !node->prev || node->next->prev != node || node->prev->next != node)
            return false;
        node = node->next;
        if (node == head)
            return true;
    }
    return false;
}

// Range-for over a ring: `for (Path& path : ringOf(layer.paths))`. The walk fetches the successor
// when it advances, so the body must not unlink the node it is on; loops that erase use
// `ringUnlink`, which returns the successor.
template <class T>
class RingRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        iterator() = default;
        iterator(T* node, T* head)
            : m_node(node)
            , m_head(head) {}
        T& operator*() const { return *m_node; }
        T* operator->() const { return m_node; }
        iterator& operator++() {
            m_node = m_node->next == m_head ? nullptr : m_node->next;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }

    private:
        T* m_node = nullptr;
        T* m_head = nullptr;
    };

    explicit RingRange(T* head)
        : m_head(head) {}
    iterator begin() const { return iterator(m_head, m_head); }
    iterator end() const { return iterator(); }

private:
    T* m_head;
};

template <class T>
RingRange<T> ringOf(T* head) {
    return RingRange<T>(head);
}

// Frees a ring and everything its nodes own (layers their paths, paths their stretches).
void freeRing(PathPoint* head);
void freeRing(Path* head);
void freeRing(PenLayer* head);

// Visits every node of the ring once, in ring order, and unlinks and frees (with `freeRing`,
// so with everything it owns) each node for which `remove(node)` is true. The predicate sees the
// ring as the walk has left it so far. The head moves on when the head goes; an emptied ring
// gives null.
template <class T, class Remove>
void ringEraseIf(T*& head, Remove remove) {
    std::size_t remaining = ringSize(head);
    T* node = head;
    while (remaining-- > 0 && node) {
        if (remove(*node)) {
            T* successor = ringUnlink(head, node);
            freeRing(node);
            node = successor;
        } else {
            node = node->next;
        }
    }
}

// Move-only owner of a ring head; frees the ring in its destructor. Code that hands the ring
// on says so with `release()`.
template <class T>
class Ring {
public:
    Ring() = default;
    explicit Ring(T* head)
        : m_head(head) {}
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    Ring(Ring&& other) noexcept
        : m_head(other.release()) {}
    Ring& operator=(Ring&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~Ring() { freeRing(m_head); }

    T* head() const { return m_head; }
    // The head for operations that replace it in place (they take `T*&`).
    T*& headRef() { return m_head; }
    [[nodiscard]] T* release() { return std::exchange(m_head, nullptr); }
    void reset(T* head = nullptr) {
        T* old = std::exchange(m_head, head);
        if (old != head)
            freeRing(old);
    }
    bool empty() const { return m_head == nullptr; }
    explicit operator bool() const { return m_head != nullptr; }
    RingRange<T> nodes() const { return RingRange<T>(m_head); }

private:
    T* m_head = nullptr;
};

using LayerRing = Ring<PenLayer>;
using PathRing = Ring<Path>;
using PointRing = Ring<PathPoint>;

} // namespace brenvox
