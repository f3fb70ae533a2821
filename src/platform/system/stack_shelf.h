// stack_shelf.h - the kept stacks' records, as both stack files keep them (internal to
// src/platform/system): stacks.cpp's mappings and stacks_web.cpp's fiber memory.
//
// A fixed array of records, each a kept stack (base set; in use or free) or an empty slot (base
// null, after a release). Records never move, so a chain of stacks may point into the array. A
// request takes the smallest free stack that fits; else a new stack is made into an empty slot,
// by the caller's own means. Stack is a record with `char* base`, `std::size_t size` and
// `bool inUse`, and Stack{} is an empty slot.
//
// FiberShelf: the fibers' records likewise, each with `bool finished`; a new fiber takes an
// ended one's record, else the next.
#pragma once

#include <array>
#include <cstddef>

template <class Stack, std::size_t most>
struct StackShelf {
    std::array<Stack, most> stacks{};
    std::size_t count = 0;  // records in use so far, kept stacks and empty slots

    // A free stack of at least `bytes`, the smallest that fits, else make(slot, bytes) into an
    // empty slot (false: none could be made); marked in use. Null when there is none.
    template <class Make>
    Stack* acquire(std::size_t bytes, Make make) {
        Stack* best = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            Stack& s = stacks[i];
            if (!s.inUse && s.base && s.size >= bytes && (!best || s.size < best->size)) best = &s;
        }
        if (!best) best = makeNew(bytes, make);
        if (best) best->inUse = true;
        return best;
    }

    // free(stack) for every kept stack that no call is using; its record becomes an empty slot.
    template <class Free>
    void releaseIdle(Free free) {
        for (std::size_t i = 0; i < count; ++i) {
            Stack& s = stacks[i];
            if (s.inUse || !s.base) continue;
            free(s);
            s = Stack{};
        }
    }

private:
    template <class Make>
    Stack* makeNew(std::size_t bytes, Make make) {
        Stack* slot = nullptr;
        for (std::size_t i = 0; i < count && !slot; ++i)
            if (!stacks[i].base) slot = &stacks[i];
        const bool fresh = !slot;
        if (fresh && count == most) return nullptr;
        if (fresh) slot = &stacks[count];
        if (!make(*slot, bytes)) return nullptr;
        if (fresh) ++count;
        return slot;
    }
};

template <class Fiber, std::size_t most>
struct FiberShelf {
    std::array<Fiber, most> fibers;
    std::size_t count = 0;  // records given out so far

    // The record for a new fiber, and its index in `slot`; null when every record holds a
    // fiber that has not ended.
    Fiber* place(std::size_t& slot) {
        slot = 0;
        while (slot < count && !fibers[slot].finished) ++slot;
        return slot < most ? &fibers[slot] : nullptr;
    }
    // The fiber placed in record `slot` has started.
    void started(std::size_t slot) {
        if (slot == count) ++count;
    }
    // Fiber `id`; null for an id never given out.
    Fiber* find(int id) {
        return id >= 0 && static_cast<std::size_t>(id) < count ? &fibers[static_cast<std::size_t>(id)] : nullptr;
    }
    // giveUp(fiber) for every fiber that has not ended; then there are none.
    template <class GiveUp>
    void releaseAll(GiveUp giveUp) {
        for (std::size_t i = 0; i < count; ++i)
            if (!fibers[i].finished) giveUp(fibers[i]);
        count = 0;
    }
};
