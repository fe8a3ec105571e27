/*
 * Checks DockDevice's request-and-reply commands against a ScriptedDevice whose responder hands
 * back a scripted list of reply reports for each report written to it. SetUp opens the dock
 * through FindDevice before any test runs. Each test then sends one or more requests and checks
 * two things: the value the dock returns, and what the device recorded as written or still has
 * queued. The cases cover which status bytes each reader accepts, how multi-reply waits end, how
 * the sector table is cut into chunks, and that a closed dock writes nothing.
 */
#include <gtest/gtest.h>

#include "dock/DockDevice.h"
#include "ScriptedHid.h"

namespace cbx::dock {
namespace {

using test::ScriptedBackend;
using test::ScriptedDevice;

// An open lens dock whose answers the test scripts.
class DockCommandsTest : public ::testing::Test {
 protected:
  // The scripted device must be added to the backend before DockDevice is built on it, and
  // FindDevice must succeed before IsReady can hold. The 200 ms read timeout bounds each read that
  // the script leaves unanswered, as in the silence cases below.
  void SetUp() override {
    backend_ = std::make_shared<ScriptedBackend>();
    device_ = backend_->Add(std::make_shared<ScriptedDevice>(kProductLensDock));
    dock_ = std::make_unique<DockDevice>(backend_);
    // FindDevice fills r and w as out-parameters; these tests never look at them.
    bool r = false, w = false;
    ASSERT_TRUE(dock_->FindDevice(kProductLensDock, r, w));
    ASSERT_TRUE(dock_->IsReady());
    dock_->SetReadTimeoutMs(200);
  }

  // Every request is answered with this fixed list of replies.
  void AnswerWith(std::vector<Report> replies) {
    // The lambda holds its own copy of the vector, so every written request gets the same replies
    // again. Replies the dock does not read stay queued on the device, which is what QueuedReplies
    // counts.
    device_->SetResponder([replies](const Report&) { return replies; });
  }

  // Encodes a status reply report carrying a command code and one status byte.
  static Report Status(std::uint16_t code, std::uint8_t status) { return StatusReply{code, status}.Encode(); }

  std::shared_ptr<ScriptedBackend> backend_;
  std::shared_ptr<ScriptedDevice> device_;
  std::unique_ptr<DockDevice> dock_;
};

// Two 0x00 replies come before a 0xAA. CommandAndWait must read past both and return 0xAA, which
// consumes all three replies and leaves the queue empty.
TEST_F(DockCommandsTest, CommandAndWaitReadsPastNotFinishedUntilDone) {
  AnswerWith({Status(0x0602, 0x00), Status(0x0602, 0x00), Status(0x0602, 0xAA)});
  EXPECT_EQ(dock_->CommandAndWait(cmd::kAfReadStart, cmd::kAfReadStartReply), std::optional<int>(0xAA));
  EXPECT_EQ(CodeOf(device_->Written().at(0)), cmd::kAfReadStart);
  EXPECT_EQ(device_->QueuedReplies(), 0u);
}

TEST_F(DockCommandsTest, CommandAndWaitFailsOnAnyOtherStatus) {
  // Each bad byte sits between a leading 0x00 and a trailing 0xAA. The wait must stop at the bad
  // byte and return nullopt instead of reading on to the 0xAA.
  for (const std::uint8_t bad : std::initializer_list<std::uint8_t>{0xCC, 0xEE, 0xFF, 0x01}) {
    AnswerWith({Status(0x0702, 0x00), Status(0x0702, bad), Status(0x0702, 0xAA)});
    EXPECT_EQ(dock_->CommandAndWait(cmd::kCsReadStart, cmd::kCsReadStartReply), std::nullopt) << int(bad);
    // Toggling presence empties the device's queue, so the leftover 0xAA cannot answer the next
    // iteration's wait.
    device_->SetPresent(false);  // drop the unread reply
    device_->SetPresent(true);
  }
}

// Covers three failures in turn: no reply at all, a reply whose code differs from the expected
// reply code, and replies that never stop saying 0x00.
TEST_F(DockCommandsTest, CommandAndWaitFailsOnSilenceWrongCodeAndEndlessWork) {
  AnswerWith({});
  EXPECT_FALSE(dock_->CommandAndWait(cmd::kLensUpdateStart, cmd::kLensUpdateStartReply));
  AnswerWith({Status(0x0503, 0xAA)});
  EXPECT_FALSE(dock_->CommandAndWait(cmd::kLensUpdateStart, cmd::kLensUpdateStartReply));
  // A device that keeps saying "not finished" is given up after the still-working limit.
  dock_->SetStillWorkingLimit(std::chrono::milliseconds(100));
  // This responder supplies far more 0x00 replies than the wait should read, so the nullopt has to
  // come from the 100 ms limit set above.
  device_->SetResponder([](const Report&) { return std::vector<Report>(400, Status(0x0507, 0x00)); });
  EXPECT_EQ(dock_->CommandAndWait(cmd::kDockUpdateStart, cmd::kDockUpdateStartReply), std::nullopt);
}

// ReadAck accepts 0x00, 0xAA and 0xFF and copies status, total and index from the reply. 0xCC and
// 0x55 give no ack.
TEST_F(DockCommandsTest, ReadAckAcceptsNotFinishedDoneAndAccepted) {
  const std::pair<std::uint8_t, bool> cases[] = {{0x00, true}, {0xAA, true}, {0xFF, true}, {0xCC, false}, {0x55, false}};
  for (const auto& [byte, ok] : cases) {
    AnswerWith({AckReply{cmd::kLensBlockAck, 3, 1, byte}.Encode()});
    // The responder only answers written reports, so SendBlock has to succeed for ReadAck to find
    // the scripted reply.
    ASSERT_TRUE(dock_->SendBlock(cmd::kLensBlock, 3, 1, Unit{}));
    const std::optional<Ack> ack = dock_->ReadAck(cmd::kLensBlockAck);
    ASSERT_EQ(ack.has_value(), ok) << int(byte);
    if (!ack) continue;
    EXPECT_EQ(ack->status, byte);
    EXPECT_EQ(ack->total, 3);
    EXPECT_EQ(ack->index, 1);
  }
}

// The accept field of the reply decides the outcome. Accept 0x05 fails even with status 0xAA,
// while accept 0xAA with status 0x00 and accept 0x00 with status 0xFF both succeed and report
// their status byte.
TEST_F(DockCommandsTest, ReadSubPacketAckJudgesByteNine) {
  const struct {
    std::uint8_t accept, status;
    bool ok;
    int expected;
  } cases[] = {{0x05, 0xAA, false, kStatusNoAnswer}, {0xAA, 0x00, true, 0x00}, {0x00, 0xFF, true, 0xFF}};
  for (const auto& c : cases) {
    AnswerWith({SubPacketAckReply{cmd::kDockSubPacketAck, 1, 2, 3, c.accept, c.status}.Encode()});
    // A 52-byte payload is accepted, and the 53-byte case below is refused, so 52 is the largest
    // size SendSubPacket takes.
    const std::uint8_t data[52] = {1, 2, 3};
    ASSERT_TRUE(dock_->SendSubPacket(cmd::kDockSubPacket, 9, 2, 4, data));
    const std::optional<SubPacketAck> ack = dock_->ReadSubPacketAck(cmd::kDockSubPacketAck);
    ASSERT_EQ(ack.has_value(), c.ok);
    EXPECT_EQ(ack ? ack->status : kStatusNoAnswer, c.expected);
    if (ack) {
      EXPECT_EQ(ack->subPacket, 3);
    }
  }
  // Decoding the last written request shows that total 9, index 2, sub-packet 4 and payload byte 2
  // (value 3) reach the device unchanged.
  const auto sent = SubPacketRequest::Decode(device_->Written().back());
  EXPECT_EQ(sent.total, 9);
  EXPECT_EQ(sent.index, 2);
  EXPECT_EQ(sent.subPacket, 4);
  EXPECT_EQ(sent.data[2], 3);
  const std::vector<std::uint8_t> tooLong(53);
  EXPECT_FALSE(dock_->SendSubPacket(cmd::kDockSubPacket, 1, 0, 0, tooLong));
}

// ReadBlock accepts only 0x00 and 0xAA. 0xFF, which ReadAck accepts, fails here. Setting data
// bytes 0 and 31 checks that the first and last of those bytes come through.
TEST_F(DockCommandsTest, ReadBlockTakesTheUnitOnlyWithNotFinishedOrDone) {
  const std::pair<std::uint8_t, bool> cases[] = {{0xAA, true}, {0x00, true}, {0xFF, false}, {0xCC, false}};
  for (const auto& [byte, ok] : cases) {
    DataUnitReply reply{cmd::kAfReadUnitReply, 10, 4, {}, byte};
    reply.data[0] = 0x12;
    reply.data[31] = 0x34;
    AnswerWith({reply.Encode()});
    ASSERT_TRUE(dock_->SendWords(cmd::kAfReadUnit, 10, 4));
    const std::optional<UnitRead> unit = dock_->ReadBlock(cmd::kAfReadUnitReply);
    ASSERT_EQ(unit.has_value(), ok) << int(byte);
    if (!unit) continue;
    EXPECT_EQ(unit->status, byte);
    EXPECT_EQ(unit->total, 10);
    EXPECT_EQ(unit->index, 4);
    EXPECT_EQ(unit->data[0], 0x12);
    EXPECT_EQ(unit->data[31], 0x34);
  }
  // The SendWords request carries the same total (10) and index (4) that the reply echoes.
  const auto sent = WordsRequest::Decode(device_->Written().back());
  EXPECT_EQ(sent.total, 10);
  EXPECT_EQ(sent.index, 4);
}

// RequestStatus yields a value only for 0x00, 0xAA, 0xCC, 0xEE and 0xFF. Any other byte gives no
// value, which value_or turns into kStatusNoAnswer.
TEST_F(DockCommandsTest, StatusRequestTakesOnlyTheFiveStatusBytes) {
  const std::pair<std::uint8_t, int> cases[] = {{0x00, 0x00}, {0xAA, 0xAA}, {0xCC, 0xCC}, {0xEE, 0xEE},
                                                {0xFF, 0xFF}, {0x01, kStatusNoAnswer}, {0x55, kStatusNoAnswer}};
  for (const auto& [byte, expected] : cases) {
    AnswerWith({Status(cmd::kStatusReply, byte)});
    EXPECT_EQ(dock_->RequestStatus().value_or(kStatusNoAnswer), expected) << int(byte);
  }
  // A 0xEE status counts as busy. Below, with no answer at all, IsNotBusy returns true.
  AnswerWith({Status(cmd::kStatusReply, 0xEE)});
  EXPECT_FALSE(dock_->IsNotBusy());
  AnswerWith({});
  EXPECT_TRUE(dock_->IsNotBusy());  // no answer is not "busy"
}

// entries is the table length sent, and entriesPerChunk lists the real entries each written chunk
// must hold.
struct SectorCase {
  std::size_t entries;
  std::vector<std::size_t> entriesPerChunk;
};

// The number of chunks is entries / 7 + 1, so a multiple of seven, zero included, ends with an
// empty chunk. For example, 9 entries give chunks of 7 and 2, and 14 give 7, 7 and 0. Each case
// runs twice: once with every chunk answered and once with only the first answered.
TEST_F(DockCommandsTest, SectorTableIsSentInChunksOfSeven) {
  const SectorCase cases[] = {{3, {3}}, {7, {7, 0}}, {9, {7, 2}}, {0, {0}}, {14, {7, 7, 0}}};
  for (const auto& c : cases) {
    for (const bool answersEveryChunk : {true, false}) {
      // The counter is shared with the responder. The first request is always answered. When
      // answersEveryChunk is false, every later chunk gets no reply.
      auto chunk = std::make_shared<std::atomic<int>>(0);
      device_->SetResponder([chunk, answersEveryChunk](const Report&) {
        if (chunk->fetch_add(1) > 0 && !answersEveryChunk) return std::vector<Report>{};
        return std::vector<Report>{Status(0x0512, 0xCC), Status(0x0512, 0x00), Status(0x0512, 0xAA)};
      });
      // Even with silent later chunks the result must be 0xAA. Silence after the first chunk is
      // therefore accepted once the grace time runs out, and the 50 ms grace bounds that wait.
      dock_->SetSectorTableGraceMs(answersEveryChunk ? 1000 : 50);
      const std::size_t before = device_->Written().size();
      std::vector<std::uint32_t> starts, units;
      for (std::size_t i = 0; i < c.entries; ++i) {
        // Starts are spaced 0x100 apart from 0x10000. Units equal the entry index, except that
        // entry 0 uses 0x1000.
        starts.push_back(0x10000u + static_cast<std::uint32_t>(i) * 0x100u);
        units.push_back(i == 0 ? 0x1000u : static_cast<std::uint32_t>(i));
      }
      ASSERT_EQ(dock_->SendSectorTable(starts, units), std::optional<int>(0xAA)) << c.entries;
      EXPECT_EQ(device_->QueuedReplies(), 0u);
      const auto written = device_->Written();
      ASSERT_EQ(written.size() - before, c.entriesPerChunk.size()) << c.entries;
      for (std::size_t k = 0; k < c.entriesPerChunk.size(); ++k) {
        const Report& r = written[before + k];
        EXPECT_EQ(CodeOf(r), cmd::kSectorTable);
        // Byte 3 of every chunk holds the whole table's entry count, not that chunk's own count.
        EXPECT_EQ(r[3], c.entries);
        const auto decoded = SectorTableChunk::Decode(r, kSectorEntriesPerChunk);
        for (std::size_t e = 0; e < kSectorEntriesPerChunk; ++e) {
          if (e < c.entriesPerChunk[k]) {
            const std::size_t i = k * kSectorEntriesPerChunk + e;
            EXPECT_EQ(decoded.entries[e].start, starts[i]);
            // Lengths travel as units shifted left by 5, that is units × 32. For example, unit 2
            // is sent as 64 bytes.
            EXPECT_EQ(decoded.entries[e].lengthBytes, units[i] << 5);
          } else {
            // Slots past a chunk's real entries must decode as a default SectorEntry.
            EXPECT_EQ(decoded.entries[e], SectorEntry{}) << "unused slot must be zero";
          }
        }
      }
      if (c.entries > 0) {
        // 0x1000 units travel as 0x20000 bytes: 00 00 02 00.
        const Report& first = written[before];
        // Bytes 8 to 11 of the first chunk hold entry 0's length, least significant byte first.
        EXPECT_EQ(std::vector<int>(first.begin() + 8, first.begin() + 12), (std::vector<int>{0, 0, 2, 0}));
      }
    }
  }
}

// A first chunk answered with 0xCC then 0xEE fails, and so does an unanswered first chunk. Silence
// is only excused on later chunks.
TEST_F(DockCommandsTest, SectorTableFailsWhenTheFirstChunkIsRefused) {
  AnswerWith({Status(0x0512, 0xCC), Status(0x0512, 0xEE)});
  const std::uint32_t starts[] = {0}, units[] = {1};
  EXPECT_EQ(dock_->SendSectorTable(starts, units), std::nullopt);
  AnswerWith({});
  EXPECT_EQ(dock_->SendSectorTable(starts, units), std::nullopt);
}

// After Close, a send, a status request and a wait all fail without writing any report, and
// lastStatus reads 0.
TEST_F(DockCommandsTest, NothingMovesWhenTheDeviceIsNotReady) {
  dock_->Close();
  dock_->Close();  // twice is harmless
  const std::size_t before = device_->Written().size();
  EXPECT_FALSE(dock_->SendCommand(cmd::kStatus));
  EXPECT_EQ(dock_->RequestStatus(), std::nullopt);
  EXPECT_EQ(dock_->CommandAndWait(cmd::kAfReadStart, cmd::kAfReadStartReply), std::nullopt);
  EXPECT_EQ(device_->Written().size(), before);
  EXPECT_EQ(dock_->lastStatus(), 0);
}

}  // namespace
}  // namespace cbx::dock
