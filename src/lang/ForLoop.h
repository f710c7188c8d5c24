#pragma once

// The show's counting loops, as its language runs them: the bounds are taken
// once, the body sees the counter at every value from first to last, and the
// counter keeps the last value afterwards (later code relies on that).
template <typename Counter, typename Body>
void ForTo(Counter& counter, long first, long last, Body body) {
    if (first > last) return;
    for (long value = first;; ++value) {
        counter = static_cast<Counter>(value);
        body();
        if (value == last) break;
    }
}
