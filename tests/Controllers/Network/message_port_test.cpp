// The message ports between the UI thread and the network worker under a flood: what waits is
// bounded, a node's newer message replaces its waiting one, a sliced port lets the loop turn
// between slices, and a sender handles a message itself only in its turn.
#include "Controllers/Network/message_port.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace kl;

namespace {
struct Receiver {
    QObject context;
    std::vector<int> handled;
    MessagePort port{&context, [this](const EngineMessage& m) { handled.push_back(m[0].toInt()); }};
};

// Runs `step` while another thread, standing for the receiver, holds the work lock.
template <typename Step> void whileTheReceiverWorks(std::recursive_mutex& work, Step step) {
    std::atomic<bool> held{false}, release{false};
    std::thread receiver([&] {
        std::lock_guard busy(work);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    step();
    release = true;
    receiver.join();
}
} // namespace

TEST(MessagePort, ALatestMessageTakesTheWaitingOnesPlace) {
    Receiver r;
    auto send = r.port.sendPort();
    EXPECT_TRUE(send.sendLatest("a", {1}, 10));
    EXPECT_TRUE(send.send({2}));
    EXPECT_TRUE(send.sendLatest("b", {3}, 10));
    EXPECT_TRUE(send.sendLatest("a", {4}, 10));
    EXPECT_EQ(r.port.waiting(), 3u);
    r.port.drain();
    EXPECT_EQ(r.handled, (std::vector<int>{4, 2, 3})); // in the order of first arrival
    // Once handed over, the key waits anew.
    EXPECT_TRUE(send.sendLatest("a", {5}, 10));
    r.port.drain();
    EXPECT_EQ(r.handled.back(), 5);
    EXPECT_EQ(r.port.dropped(), 0u);
}

TEST(MessagePort, WhatMayBeDroppedIsBoundedTheRestIsNot) {
    Receiver r;
    auto send = r.port.sendPort();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(send.sendBounded({i}, 3));
    // Full: another goes, but keyed messages have a bound of their own (garbage does not
    // crowd out the nodes' replies), and a message that must arrive is always queued.
    EXPECT_FALSE(send.sendBounded({4}, 3));
    EXPECT_TRUE(send.sendLatest("a", {5}, 2));
    EXPECT_TRUE(send.sendLatest("b", {6}, 2));
    EXPECT_FALSE(send.sendLatest("c", {7}, 2));
    EXPECT_TRUE(send.sendLatest("a", {8}, 2)); // a waiting key's newer message takes its place
    EXPECT_TRUE(send.send({9}));
    EXPECT_EQ(r.port.dropped(), 2u);
    r.port.drain();
    EXPECT_EQ(r.handled, (std::vector<int>{1, 2, 3, 8, 6, 9}));
    // Handed over, there is room again.
    EXPECT_TRUE(send.sendBounded({10}, 3));
    EXPECT_TRUE(send.sendLatest("c", {11}, 2));
    r.port.close();
    EXPECT_FALSE(send.sendLatest("a", {12}, 2));
}

// A storm handed over in one go would hold the thread for as long as it takes; in slices, the
// loop runs its timers and input between them.
TEST(MessagePort, ASlicedPortHandsOverOneSlicePerTurnOfTheLoop) {
    Receiver r;
    r.port.setDrainSlice(64);
    int before = 0, after = 0;
    std::vector<std::size_t> atEnd;
    r.port.setDrainHooks([&] { ++before; },
                         [&] {
                             ++after;
                             atEnd.push_back(r.handled.size());
                         });
    auto send = r.port.sendPort();
    for (int i = 0; i < 200; ++i)
        send.sendBounded({i}, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.handled.size(), 64u);
    for (int turn = 0; turn < 10 && r.handled.size() < 200; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(r.handled.size(), 200u);
    EXPECT_EQ(r.handled.back(), 199);
    EXPECT_EQ(before, 4);
    EXPECT_EQ(after, 4);
    EXPECT_EQ(atEnd, (std::vector<std::size_t>{64, 128, 192, 200}));
}

// A sender may handle a message itself only while nothing sent before waits or is handled and
// the receiver's work lock is free; whatever it leaves, and all else, is queued in order.
TEST(MessagePort, ASenderHandlesAMessageOnlyWhenNothingWaitsAndTheReceiverIsIdle) {
    Receiver r;
    auto work = std::make_shared<std::recursive_mutex>();
    std::vector<int> direct;
    r.port.handleOnSender(work, [&](const EngineMessage& m) {
        if (m[0].toInt() < 0) return false; // left to the receiver
        direct.push_back(m[0].toInt());
        return true;
    });
    auto send = r.port.sendPort();
    EXPECT_TRUE(send.sendOrHandle({1}));
    EXPECT_EQ(direct, std::vector<int>{1});
    EXPECT_EQ(r.port.waiting(), 0u);

    // A queued message holds every later one back until it has been handled.
    EXPECT_TRUE(send.send({2}));
    EXPECT_TRUE(send.sendOrHandle({3}));
    EXPECT_EQ(r.port.waiting(), 2u);
    r.port.drain();
    EXPECT_EQ(r.handled, (std::vector<int>{2, 3}));
    EXPECT_TRUE(send.sendOrHandle({4}));
    EXPECT_EQ(direct, (std::vector<int>{1, 4}));

    // The handler's refusal queues the message; so does a receiver at work.
    EXPECT_TRUE(send.sendOrHandle({-5}));
    EXPECT_EQ(r.port.waiting(), 1u);
    r.port.drain();
    whileTheReceiverWorks(*work, [&] {
        EXPECT_TRUE(send.sendOrHandle({6})); // never waits for the lock
    });
    EXPECT_EQ(r.port.waiting(), 1u);
    r.port.drain();
    EXPECT_EQ(r.handled, (std::vector<int>{2, 3, -5, 6}));
    EXPECT_EQ(direct, (std::vector<int>{1, 4}));

    r.port.close();
    EXPECT_FALSE(send.sendOrHandle({7}));
    EXPECT_EQ(direct, (std::vector<int>{1, 4}));
}

// A command of integers takes the same turn as a message: the sender's handler takes it as it
// stands while nothing waits and the receiver is idle; otherwise its message is made then and
// queued in order behind what waits.
TEST(MessagePort, ACommandIsHandledOnTheSenderOrQueuedAsItsMessageInOrder) {
    Receiver r;
    auto work = std::make_shared<std::recursive_mutex>();
    std::vector<int> direct;
    static int made; // counted by the message maker, a plain function
    made = 0;
    r.port.handleOnSender(work, [](const EngineMessage&) { return false; });
    r.port.handleCommandsOnSender([&](const PortCommand& c) {
        if (c.fields[0] < 0) return false; // left to the receiver
        direct.push_back(c.fields[0]);
        return true;
    });
    const auto counted = +[](const PortCommand& c) {
        ++made;
        return EngineMessage{c.fields[0]};
    };
    auto send = r.port.sendPort();
    const auto command = [](int n) { return PortCommand{1, {n, 0, 0, 0}}; };

    EXPECT_TRUE(send.sendOrHandle(command(1), counted));
    EXPECT_EQ(direct, std::vector<int>{1});
    EXPECT_EQ(made, 0); // no message was made for it

    EXPECT_TRUE(send.send({2}));
    EXPECT_TRUE(send.sendOrHandle(command(3), counted)); // behind the waiting one
    EXPECT_TRUE(send.sendOrHandle(command(-4), counted));
    whileTheReceiverWorks(*work, [&] {
        r.port.drain(); // nothing waits now, but the receiver is at work
        EXPECT_TRUE(send.sendOrHandle(command(5), counted));
    });
    EXPECT_EQ(made, 3);
    r.port.drain();
    EXPECT_EQ(r.handled, (std::vector<int>{2, 3, -4, 5}));
    EXPECT_EQ(direct, std::vector<int>{1});
    EXPECT_TRUE(send.sendOrHandle(command(6), counted));
    EXPECT_EQ(direct, (std::vector<int>{1, 6}));
    EXPECT_TRUE(send.sendOrHandle(command(-8), counted)); // the handler's refusal
    EXPECT_EQ(made, 4);
    r.port.drain();
    EXPECT_EQ(r.handled.back(), -8);

    r.port.close();
    EXPECT_FALSE(send.sendOrHandle(command(7), counted));
    EXPECT_EQ(direct, (std::vector<int>{1, 6}));
}
