// The About box: its content, and that it does not change with a count.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <wx/aboutdlg.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "tests/gui_test_util.h"
#include "tests/temp_tree.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

namespace
{
// Takes the About box when it opens, notes its title and closes it.
class ExpectAbout : public wxExpectModalBase<wxGenericAboutDialog, ExpectAbout>
{
public:
    explicit ExpectAbout(wxString* title, std::vector<std::string>* texts = nullptr)
        : m_title(title), m_texts(texts)
    {
    }

protected:
    int OnInvoked(wxGenericAboutDialog* dialog) const override
    {
        *m_title = dialog->GetTitle();
        if (m_texts != nullptr)
            CollectTexts(dialog, *m_texts);
        return wxID_OK;
    }

private:
    // The texts of `window`'s controls, however deep (the licence sits in a
    // pane that opens on a click).
    static void CollectTexts(wxWindow* window, std::vector<std::string>& texts)
    {
        for (wxWindow* child : window->GetChildren())
        {
            if (wxDynamicCast(child, wxStaticText) != nullptr ||
                wxDynamicCast(child, wxHyperlinkCtrl) != nullptr)
                texts.push_back(child->GetLabel().utf8_string());
            CollectTexts(child, texts);
        }
    }

    wxString* m_title;
    std::vector<std::string>* m_texts;
};

// The words of `text`, however it is broken into lines.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    return std::vector<std::string>(std::istream_iterator<std::string>(in),
                                    std::istream_iterator<std::string>());
}
} // namespace

// What the About box shows: the program with the version it was built as,
// and the licence and copyright of the LICENSE file it ships with.
TEST(AboutBox, ShowsTheProgramItsVersionAndTheLicenceItShipsWith)
{
    FrameFixture frame;
    wxString title;
    std::vector<std::string> texts;
    wxTEST_DIALOG(ChooseMenu(frame.Get(), wxID_ABOUT), ExpectAbout(&title, &texts));

    const std::string nameAndVersion = "LEAFTALLY v" LEAFTALLY_VERSION;
    EXPECT_NE(title.utf8_string().find("LEAFTALLY"), std::string::npos) << title;
    EXPECT_NE(std::find(texts.begin(), texts.end(), nameAndVersion), texts.end())
        << testing::PrintToString(texts);

    const std::string licence = ReadWholeFile(LEAFTALLY_SOURCE_DIR "/LICENSE");
    ASSERT_FALSE(licence.empty());
    std::istringstream lines(licence);
    std::string copyright;
    while (std::getline(lines, copyright) && copyright.rfind("Copyright", 0) != 0)
    {
    }
    ASSERT_FALSE(copyright.empty());
    bool licenceShown = false;
    bool copyrightShown = false;
    for (const std::string& text : texts)
    {
        licenceShown = licenceShown || Words(text) == Words(licence);
        copyrightShown = copyrightShown || text.find(copyright) != std::string::npos;
    }
    EXPECT_TRUE(licenceShown);
    EXPECT_TRUE(copyrightShown) << copyright;
}

TEST(AboutBox, ShowsModallyAndTheSameBeforeAndAfterACount)
{
    FrameFixture frame;
    wxString before;
    wxTEST_DIALOG(ChooseMenu(frame.Get(), wxID_ABOUT), ExpectAbout(&before));

    TempTree tree;
    tree.AddFileOfSize("a.pdf", 2048);
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);

    wxString after;
    wxTEST_DIALOG(ChooseMenu(frame.Get(), wxID_ABOUT), ExpectAbout(&after));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after);
}
