#include "Providers/core/state_container.h"

#include <gtest/gtest.h>

namespace {
struct Counter {
    int value = 0;
};
int g_builds = 0;
kl::Provider<Counter> counterProvider{"counterProvider", [](kl::Ref&) {
                                          ++g_builds;
                                          return std::make_shared<Counter>();
                                      }};
kl::Provider<int> derivedProvider{
    "derivedProvider",
    [](kl::Ref& ref) { return std::make_shared<int>(ref.read(counterProvider)->value + 1); }};
kl::Family<int, int> squareFamily{
    "squareFamily", [](kl::Ref&, const int& n) { return std::make_shared<int>(n * n); }};
} // namespace

TEST(StateContainer, BuildsOnceAndKeeps) {
    g_builds = 0;
    kl::ProviderContainer c;
    auto a = c.read(counterProvider);
    a->value = 5;
    EXPECT_EQ(c.read(counterProvider)->value, 5);
    EXPECT_EQ(g_builds, 1);
    EXPECT_EQ(*c.read(derivedProvider), 6);
}

TEST(StateContainer, DisposeCascadesToDependantsAndRunsCallbacks) {
    kl::ProviderContainer c;
    c.read(derivedProvider);
    EXPECT_TRUE(c.contains(derivedProvider));
    c.dispose(counterProvider);
    EXPECT_FALSE(c.contains(derivedProvider));
}

TEST(StateContainer, OverridesAndFamilies) {
    kl::ProviderContainer c;
    c.overrideValue(counterProvider, std::make_shared<Counter>(Counter{41}));
    EXPECT_EQ(*c.read(derivedProvider), 42);
    EXPECT_EQ(*c.read(squareFamily(3)), 9);
    EXPECT_EQ(&squareFamily(3), &squareFamily(3));
    EXPECT_NE(c.read(squareFamily(3)), c.read(squareFamily(4)));
}

// A holder of a family whose argument has gone is dropped only when nothing holds it: not
// while a watch, a holder built from it or a pointer held elsewhere keeps it.
TEST(StateContainer, DisposeIfUnusedDropsOnlyAHolderNothingHolds) {
    kl::Family<int, int> plain{"plain",
                               [](kl::Ref&, const int& n) { return std::make_shared<int>(n); }};
    kl::Family<int, int> fromPlain{"fromPlain", [&](kl::Ref& ref, const int& n) {
                                       return std::make_shared<int>(*ref.read(plain(n)));
                                   }};
    kl::ProviderContainer c;
    EXPECT_EQ(plain.find(1), nullptr);
    EXPECT_FALSE(c.disposeIfUnused(plain(1))); // never built
    EXPECT_NE(plain.find(1), nullptr);

    c.read(plain(1));
    EXPECT_TRUE(c.disposeIfUnused(plain(1)));
    EXPECT_FALSE(c.contains(plain(1)));

    auto held = c.read(plain(2));
    EXPECT_FALSE(c.disposeIfUnused(plain(2)));
    held.reset();
    EXPECT_TRUE(c.disposeIfUnused(plain(2)));

    {
        auto w = c.watch(plain(3));
        auto copy = w.shared();
        copy.reset();
        EXPECT_FALSE(c.disposeIfUnused(plain(3)));
    }
    EXPECT_TRUE(c.disposeIfUnused(plain(3)));

    c.read(fromPlain(4));
    EXPECT_FALSE(c.disposeIfUnused(plain(4)));
    EXPECT_TRUE(c.contains(fromPlain(4)));
}

// A family lets go of a member only when no container holds or overrides it.
TEST(StateContainer, AFamilyForgetsAMemberNoContainerHolds) {
    kl::Family<int, int> fam{"fam",
                             [](kl::Ref&, const int& n) { return std::make_shared<int>(n); }};
    EXPECT_FALSE(fam.forget(1)); // never asked for
    {
        kl::ProviderContainer a, b;
        a.read(fam(1));
        b.read(fam(1));
        b.overrideValue(fam(2), std::make_shared<int>(20));
        a.dispose(fam(1));
        EXPECT_FALSE(fam.forget(1)); // b still holds it
        b.dispose(fam(1));
        EXPECT_TRUE(fam.forget(1));
        EXPECT_EQ(fam.find(1), nullptr);
        EXPECT_EQ(*b.read(fam(1)), 1); // a new member, built anew
        EXPECT_FALSE(fam.forget(2));   // b overrides it
    }
    EXPECT_TRUE(fam.forget(1)); // both containers gone
    EXPECT_TRUE(fam.forget(2));
}

namespace {
kl::Family<Counter, int> watchedFamily{
    "watchedFamily", [](kl::Ref&, const int& n) { return std::make_shared<Counter>(Counter{n}); },
    /*autoDispose=*/true};
} // namespace

TEST(StateContainer, WatchesShareOneHolderAndTheLastOneDisposesIt) {
    kl::ProviderContainer c;
    auto a = c.watch(watchedFamily(7));
    auto b = c.watch(watchedFamily(7));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.watch(watchedFamily(8)).get()); // that watch ends at once
    EXPECT_FALSE(c.contains(watchedFamily(8)));
    EXPECT_EQ(c.watchCount(watchedFamily(7)), 2);
    c.release(watchedFamily(7)); // a plain release does not drop a watched holder
    a.reset();
    EXPECT_TRUE(c.contains(watchedFamily(7)));
    auto moved = std::move(b);
    EXPECT_TRUE(c.contains(watchedFamily(7)));
    moved.reset();
    EXPECT_FALSE(c.contains(watchedFamily(7)));

    // A watch of a holder that was disposed under it does not count against the new one.
    auto old = c.watch(watchedFamily(9));
    c.invalidate(watchedFamily(9));
    auto fresh = c.watch(watchedFamily(9));
    EXPECT_NE(old.get(), fresh.get());
    old.reset();
    EXPECT_TRUE(c.contains(watchedFamily(9)));

    // Holders that are not autoDispose stay after their watches.
    { auto kept = c.watch(counterProvider); }
    EXPECT_TRUE(c.contains(counterProvider));
}

namespace {
kl::Provider<Counter> sharedStreamProvider{"sharedStreamProvider",
                                           [](kl::Ref&) { return std::make_shared<Counter>(); },
                                           /*autoDispose=*/true};
kl::Family<int, int> readerFamily{"readerFamily",
                                  [](kl::Ref& ref, const int& n) {
                                      auto stream = ref.read(sharedStreamProvider);
                                      // Keeps what it read, as a view over a stream does.
                                      return std::shared_ptr<int>(new int(n),
                                                                  [stream](int* v) { delete v; });
                                  },
                                  /*autoDispose=*/true};
} // namespace

TEST(StateContainer, ADisposedHolderLetsGoOfWhatItRead) {
    kl::ProviderContainer c;
    auto first = c.watch(readerFamily(1));
    auto second = c.watch(readerFamily(2));
    ASSERT_TRUE(c.contains(sharedStreamProvider));

    // Another reader still uses the stream.
    first.reset();
    EXPECT_FALSE(c.contains(readerFamily(1)));
    EXPECT_TRUE(c.contains(sharedStreamProvider));

    // The last reader goes, and the stream with it.
    second.reset();
    EXPECT_FALSE(c.contains(readerFamily(2)));
    EXPECT_FALSE(c.contains(sharedStreamProvider));

    // A stream that is watched on its own, or held elsewhere, stays.
    auto own = c.watch(sharedStreamProvider);
    c.watch(readerFamily(3)).reset();
    EXPECT_TRUE(c.contains(sharedStreamProvider));
    own.reset();
    EXPECT_FALSE(c.contains(sharedStreamProvider));

    auto held = c.read(sharedStreamProvider);
    c.watch(readerFamily(4)).reset();
    EXPECT_TRUE(c.contains(sharedStreamProvider));

    // Holders that are not autoDispose are never dropped this way.
    c.read(derivedProvider);
    c.dispose(derivedProvider);
    EXPECT_TRUE(c.contains(counterProvider));
}
