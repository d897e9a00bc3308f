// The channel writer: order, the hand-over wait, writes that give way, its end while a write
// waits for the PLC; and what an object shows and tells while and after its write waits.
#include "MockDatabaseServer.h"
#include "TTestObject.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TVariableWriter.h"
#include "studio/objects/TWritePendingMark.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgPointee;
using Status = TVariableWriter::Status;

// Builds a request for a 16-bit register. Fields not set here, such as kind, device and datablock,
// keep the defaults of Request, and the tests rely on the default kind ending in writeInt16.
TVariableWriter::Request int16At(int address, int value, bool replaceable = false)
{
    TVariableWriter::Request r;
    r.area = PLC_AREA_REGISTER;
    r.address = address;
    r.value = value;
    r.replaceable = replaceable;
    return r;
}

// A PLC that takes its time: writes to the held address wait until released.
class SlowPlc {
public:
    static constexpr int heldAddress = 1;

    // The action captures this, so the SlowPlc must outlive the last write. The tests therefore
    // declare it before the writer, which is then destroyed first.
    explicit SlowPlc(MockDatabaseServer& server)
    {
        ON_CALL(server, writeInt16(_, _, _, _, _, _))
            .WillByDefault([this](INT, INT, INT address, INT value, INT, BYTE* written) {
                // Waits before taking the lock, so seen() can still be called from the test's
                // thread while a write is held. A held write is recorded only after its release,
                // and a negative address is recorded too but answered with 0, a failed write.
                if (address == heldAddress)
                    released_.wait();
                std::lock_guard<std::mutex> guard(lock_);
                seen_.push_back({address, value});
                *written = address >= 0 ? 1 : 0;
                return S_OK;
            });
    }
    void release()
    {
        // A promise throws when its value is set twice. call_once lets both a test and the
        // fixture's destructor release the PLC.
        std::call_once(released, [this] { release_.set_value(); });
    }
    std::vector<std::pair<int, int>> seen()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }

private:
    std::once_flag released;
    std::promise<void> release_;
    // Must be declared after release_, from which it is initialised. Being shared, it stays ready
    // once released, so later writes to the held address no longer wait.
    std::shared_future<void> released_ = release_.get_future().share();
    std::mutex lock_;
    std::vector<std::pair<int, int>> seen_;
};

// Runs the event loop until the condition holds, because results of waiting writes are delivered
// through it. A condition that already holds returns at once without handling events; after about
// five seconds it gives up with false, so a lost result fails the test and does not hang it.
bool eventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(VariableWriter, KeepsTheOrderAndReportsALongWriteThroughTheEventLoop)
{
    NiceMock<MockDatabaseServer> server;
    SlowPlc plc(server);
    TVariableWriter writer(&server);
    std::vector<std::pair<int, Status>> done;
    // The address is captured by value because the parameter is gone once note returns; done is
    // shared by reference.
    const auto note = [&](int address) {
        return [&done, address](const TVariableWriter::Result& r) { done.push_back({address, r.status}); };
    };
    // A write that is answered at once is reported before the hand-over returns.
    EXPECT_TRUE(writer.write(int16At(7, 70), note(7)));
    ASSERT_EQ(done.size(), 1u);
    // One that waits for the PLC is not; those behind it are not waited for at all.
    EXPECT_FALSE(writer.write(int16At(SlowPlc::heldAddress, 10), note(SlowPlc::heldAddress)));
    // Address 1 still blocks the PLC, so this write and the next stay queued and report nothing
    // yet.
    EXPECT_FALSE(writer.write(int16At(2, 20), note(2)));
    EXPECT_FALSE(writer.write(int16At(-3, 30), note(-3)));
    EXPECT_FALSE(writer.isIdle());
    EXPECT_EQ(done.size(), 1u);
    plc.release();
    ASSERT_TRUE(eventsUntil([&] { return writer.isIdle(); }));
    // The failing write to -3 reached the server as well: failed means refused by the PLC, unlike
    // dropped, which means never sent.
    EXPECT_EQ(plc.seen(), (std::vector<std::pair<int, int>>{{7, 70}, {1, 10}, {2, 20}, {-3, 30}}));
    EXPECT_EQ(done, (std::vector<std::pair<int, Status>>{
                        {7, Status::written}, {1, Status::written}, {2, Status::written}, {-3, Status::failed}}));
}

TEST(VariableWriter, AWaitingWriteNobodyWaitsForGivesWayToANewerOneOfTheSameVariable)
{
    NiceMock<MockDatabaseServer> server;
    SlowPlc plc(server);
    TVariableWriter writer(&server);
    std::vector<Status> outcomes;
    const auto note = [&](const TVariableWriter::Result& r) { outcomes.push_back(r.status); };
    // Occupies the PLC so that the following writes really wait. It has no callback, which the
    // writer accepts.
    writer.write(int16At(SlowPlc::heldAddress, 0), {});
    writer.write(int16At(5, 10, true), note);
    writer.write(int16At(6, 11, true), note);  // another variable: stays
    writer.write(int16At(5, 12, true), note);
    writer.write(int16At(5, 13), note);  // an operator's write drops the waiting one too
    // The value 12 drops 10, then 13 drops 12, and both are reported at once, before any event is
    // handled.
    EXPECT_EQ(outcomes, (std::vector<Status>{Status::dropped, Status::dropped}));
    plc.release();
    ASSERT_TRUE(eventsUntil([&] { return writer.isIdle(); }));
    // The newer write does not inherit the place of the dropped one: 13 goes out after the write
    // to address 6, which was queued before it.
    EXPECT_EQ(plc.seen(), (std::vector<std::pair<int, int>>{{1, 0}, {6, 11}, {5, 13}}));
}

TEST(VariableWriter, EndingDropsWhatWaitsAndWaitsForTheWriteInProgress)
{
    NiceMock<MockDatabaseServer> server;
    SlowPlc plc(server);
    // Declared outside the block because the callbacks still run while the writer is being
    // destroyed.
    std::vector<std::pair<int, Status>> done;
    {
        TVariableWriter writer(&server);
        writer.write(int16At(SlowPlc::heldAddress, 1),
                     [&](const TVariableWriter::Result& r) { done.push_back({1, r.status}); });
        writer.write(int16At(2, 2), [&](const TVariableWriter::Result& r) { done.push_back({2, r.status}); });
        // As the server's teardown wakes a waiting write.
        std::thread teardown([&] {
            // The delay lets the writer's destructor start waiting first. Without this release
            // from another thread the end of the block would never be reached.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            plc.release();
        });
        teardown.detach();
    }
    EXPECT_EQ(plc.seen(), (std::vector<std::pair<int, int>>{{1, 1}}));
    // Both callbacks have run by the time the destructor returns, without the event loop: first
    // the write in progress, then the dropped one.
    EXPECT_EQ(done, (std::vector<std::pair<int, Status>>{{1, Status::written}, {2, Status::dropped}}));
}

TEST(VariableWriter, TakesTheFailedWritesTextRightAfterIt)
{
    NiceMock<MockDatabaseServer> server;
    // The request's kind selects writeBoolean, with value 1 as the state and device 3 behind it.
    // S_OK with a result of 0 is the failure that makes the writer ask for the text.
    EXPECT_CALL(server, writeBoolean(PLC_AREA_MEMORY, 0, 17, 1, 3, _))
        .WillOnce(DoAll(SetArgPointee<5>(BYTE(0)), Return(S_OK)));
    EXPECT_CALL(server, getLastErrorForWrite(_, 256)).WillOnce([](CHAR* text, INT) {
        std::strcpy(text, "no answer within 3000 ms");
        return S_OK;
    });
    TVariableWriter writer(&server);
    TVariableWriter::Request r;
    r.kind = TVariableWriter::Kind::boolean;
    r.area = PLC_AREA_MEMORY;
    r.address = 17;
    r.value = 1;
    r.device = 3;
    TVariableWriter::Result result;
    writer.write(r, [&](const TVariableWriter::Result& got) { result = got; });
    ASSERT_TRUE(eventsUntil([&] { return writer.isIdle(); }));
    EXPECT_EQ(result.status, Status::failed);
    EXPECT_EQ(result.error, "no answer within 3000 ms");
}

// An object on a running page whose channel 0 is served by the slow PLC, for what the operator
// sees and is told.
class ObjectWrite : public ::testing::Test {
protected:
    ObjectWrite()
    {
        // Names a register after its address, so -100 becomes R-100 in the message checked below.
        ON_CALL(server, getVariableDesignation(_, _, _, _, _, _, _))
            .WillByDefault([](INT, INT, INT, INT address, INT, CHAR* text, INT) {
                std::snprintf(text, 256, "R%d", address);
                return S_OK;
            });
        ON_CALL(server, getLastErrorForWrite(_, _)).WillByDefault([](CHAR* text, INT) {
            std::strcpy(text, "the link was lost");
            return S_OK;
        });
        object = new TTestObject(&page, "setPoint", 0, 0, 40, 20);
        page.setServerForChannel(0, &server);
    }
    ~ObjectWrite() override
    {
        // Release comes first: taking the server away waits for a write in progress, which would
        // otherwise stay blocked for good.
        plc.release();
        page.setServerForChannel(0, nullptr);
    }

    NiceMock<MockDatabaseServer> server;
    SlowPlc plc{server};
    TScriptedInteraction interaction;
    // The mode matters: failures are told while the page runs, and no longer once it is back in
    // designer mode.
    TPanelPage page{nullptr, "", TPanelPage::TestRunMode};
    TTestObject* object;
};

TEST_F(ObjectWrite, AWaitingWriteShowsTheWaitCursorAndThePendingMarkUntilItEnds)
{
    auto* edit = new QLineEdit(object);  // a control with a cursor of its own
    // A widget with its own cursor does not inherit its parent's, so the object has to change and
    // restore this one separately.
    const Qt::CursorShape editCursor = edit->cursor().shape();
    object->writeRegister(5, PLC_AREA_REGISTER, 0, SlowPlc::heldAddress);
    EXPECT_TRUE(object->isWritePending());
    EXPECT_EQ(object->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(edit->cursor().shape(), Qt::WaitCursor);
    auto* mark = object->findChild<TWritePendingMark*>();
    ASSERT_TRUE(mark);
    // Drawn over the object's own controls.
    const QImage shown = object->grab().toImage();
    // The edit was never moved from the object's top left corner, so this pixel would show the
    // edit if the mark lay beneath it.
    EXPECT_EQ(QColor(shown.pixel(4, 1)), TWritePendingMark::colour);
    plc.release();
    ASSERT_TRUE(eventsUntil([&] { return !object->isWritePending(); }));
    EXPECT_FALSE(object->findChild<TWritePendingMark*>());
    EXPECT_EQ(object->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(edit->cursor().shape(), editCursor);
    EXPECT_TRUE(interaction.messages().empty());
}

TEST_F(ObjectWrite, AFailureIsToldWithTheObjectItsVariableAndTheReasonAsItsReportSays)
{
    plc.release();
    using Report = TPanelObject::WriteReport;
    // Address -100 is refused by the slow PLC. Waiting until the write is no longer pending makes
    // sure its report is finished before messages are counted.
    const auto fail = [&](Report report) {
        object->writeRegister(1, PLC_AREA_REGISTER, 0, -100, report);
        EXPECT_TRUE(eventsUntil([&] { return !object->isWritePending(); }));
    };
    const auto told = [&] { return interaction.messages().size(); };
    fail(Report::operatorAction);
    ASSERT_EQ(told(), 1u);
    const auto message = interaction.messages()[0];
    // Combines the object's name, the channel, the server's designation and the server's error
    // text.
    EXPECT_EQ(message.text, "'setPoint' could not write Channel0.R-100:\r\nthe link was lost");
    EXPECT_EQ(message.caption, "HMI Korvo Studio");
    EXPECT_EQ(message.style, unsigned(MB_OK | MB_ICONSTOP));
    fail(Report::operatorAction);
    EXPECT_EQ(told(), 2u);
    fail(Report::silent);
    EXPECT_EQ(told(), 2u);
    // A script writes every cycle: its failure is told once, until one of its writes works.
    fail(Report::script);
    fail(Report::script);
    EXPECT_EQ(told(), 3u);
    // Address 9 succeeds, which ends the silence after a script's failure, so the next one counts
    // as the fourth message.
    object->writeRegister(1, PLC_AREA_REGISTER, 0, 9, Report::script);
    EXPECT_TRUE(eventsUntil([&] { return !object->isWritePending(); }));
    fail(Report::script);
    EXPECT_EQ(told(), 4u);
    // A result after the run stopped has no one to tell.
    page.setMode(TPanelPage::DesignerMode);
    fail(Report::operatorAction);
    EXPECT_EQ(told(), 4u);
}

TEST_F(ObjectWrite, AWriteWithoutAServerWritesNothing)
{
    page.setServerForChannel(0, nullptr);
    bool ran = false;
    // The answer 0 is the only sign that nothing was sent: the callback does not run, so a caller
    // must not wait for it.
    EXPECT_EQ(object->writeRegister(1, PLC_AREA_REGISTER, 0, 9, TPanelObject::WriteReport::operatorAction,
                                    [&](const TVariableWriter::Result&) { ran = true; }),
              0);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(object->isWritePending());
}

}  // namespace
