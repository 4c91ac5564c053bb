// The scripted data source.
#include "tests/app/ScriptedScanSource.h"

#include "tests/fixtures/QuietSource.h"

namespace lumidex::app::testing {

namespace {

class ScriptedSource : public fixtures::QuietSource
{
public:
    explicit ScriptedSource(std::shared_ptr<ScriptControl> control)
        : m_control(std::move(control))
    { }

    std::int32_t attach(BackupReader*) override { return 0; }
    std::int32_t setProgressCallback(ProgressCallback callback) override
    {
        m_progress = std::move(callback);
        return 0;
    }
    bool isLocalSource() const override { return true; }
    std::int32_t open(const std::string&) override
    {
        for (const std::int32_t value : {1, 10}) {
            if (const std::int32_t answer = report(value); answer != 0) {
                return answer;
            }
        }
        {
            std::unique_lock lock(m_control->lock);
            m_control->changed.wait(lock, [this] { return m_control->goOn; });
        }
        if (const std::int32_t answer = report(50); answer != 0) {
            return answer;
        }
        return m_control->openResult;
    }
    std::int32_t scanMessages(ConversationMap& conversations) override
    {
        conversations[1] = {MessageRecord {0, 0, 10, 1, "2020-01-01 10:00:00", "+1 555", "Ann", "hello"},
                            MessageRecord {0, 1, 11, 1, "2020-01-02 10:00:00", "+1 555", "Ann", "newest"}};
        conversations[2] = {MessageRecord {0, 0, 12, 2, "2020-01-03 10:00:00", "+1 556", "", "hi"}};
        return report(60);
    }
    std::int32_t scanMessageAttachments(std::vector<AttachmentItem>&) override { return report(61); }
    std::int32_t scanContacts(std::vector<ContactRecord>&) override { return report(62); }
    std::int32_t scanNotes(std::vector<NoteRecord>& notes) override
    {
        notes = {NoteRecord {0, "2020-01-01 10:00:00", "One", "first"},
                 NoteRecord {0, "2020-01-02 10:00:00", "Two", "second"}};
        return report(63);
    }
    std::int32_t scanCallHistory(std::vector<CallRecord>&) override { return report(64); }
    std::int32_t scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                              std::vector<MediaFileItem>&) override
    {
        cameraRoll = {{5000, "IMG_0001.JPG", "/nowhere/1"}, {7000, "IMG_0002.JPG", "/nowhere/2"}};
        // The second one is in the Photos library's "Recently Deleted".
        cameraRoll[1].isDeleted = 1;
        cameraRoll[1].deletedSource = DeletedSource::RecentlyDeleted;
        return report(55);
    }
    std::int32_t getWhatsAppAttachments(std::vector<MediaFileItem>&) override { return report(70); }
    std::int32_t scanAppFiles(std::vector<AppFileItem>& appFiles) override
    {
        appFiles = {{3000, "Zeta", "z.PNG", "/nowhere/z"},
                    {4000, "Alpha", "a1.JPG", "/nowhere/a1"},
                    {4500, "Alpha", "a2.JPG", "/nowhere/a2"},
                    {6000, "Alpha", "clip.mov", "/nowhere/clip"}};
        return report(65);
    }
    std::int32_t scanWhatsAppChats(WhatsAppChatMap&) override { return report(66); }

private:
    std::int32_t report(std::int32_t value)
    {
        m_control->reportReturned = false;
        m_control->reportEntered = value;
        const std::int32_t answer = m_progress(value);
        m_control->reportReturned = true;
        return answer;
    }

    std::shared_ptr<ScriptControl> m_control;
    ProgressCallback m_progress;
};

} // namespace

void ScriptControl::letGoOn()
{
    {
        const std::lock_guard guard(lock);
        goOn = true;
    }
    changed.notify_all();
}

std::unique_ptr<IPhoneRecoveryParse> makeScriptedSource(std::shared_ptr<ScriptControl> control)
{
    return std::make_unique<ScriptedSource>(std::move(control));
}

} // namespace lumidex::app::testing
