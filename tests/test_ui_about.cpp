// The About box: its content, and that it does not change with a count.
#include <gtest/gtest.h>

#include <wx/aboutdlg.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/menu.h>
#include <wx/testing.h>

#include "tests/gui_test_util.h"
#include "tests/temp_tree.h"
#include "ui/about_box.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

namespace
{
// Takes the About box when it opens, notes its title and closes it.
class ExpectAbout : public wxExpectModalBase<wxGenericAboutDialog, ExpectAbout>
{
public:
    explicit ExpectAbout(wxString* title) : m_title(title) {}

protected:
    int OnInvoked(wxGenericAboutDialog* dialog) const override
    {
        *m_title = dialog->GetTitle();
        return wxID_OK;
    }

private:
    wxString* m_title;
};
} // namespace

TEST(AboutBox, NamesTheProgramItsAuthorsAndLicence)
{
    const wxAboutDialogInfo info = MakeAboutInfo();
    EXPECT_EQ(info.GetName(), "LEAFTALLY");
    EXPECT_EQ(info.GetVersion(), "v1.0");
    EXPECT_EQ(info.GetCopyright(), "Copyright (c) 2026 The LEAFTALLY developers");
    ASSERT_EQ(info.GetDevelopers().size(), 1u);
    EXPECT_EQ(info.GetDevelopers()[0], "The LEAFTALLY developers");
    EXPECT_EQ(info.GetWebSiteURL(), "leaftally.example.org");
    EXPECT_EQ(info.GetWebSiteDescription(), info.GetWebSiteURL()); // the site is its own text
    EXPECT_EQ(info.GetLicence().rfind("MIT License", 0), 0u);
    EXPECT_NE(info.GetLicence().find("The LEAFTALLY developers"), wxString::npos);
    EXPECT_FALSE(info.HasDescription());
    EXPECT_FALSE(info.HasIcon());
    EXPECT_FALSE(info.HasDocWriters());
    EXPECT_FALSE(info.HasArtists());
    EXPECT_FALSE(info.HasTranslators());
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
    EXPECT_EQ(MakeAboutInfo().GetName(), "LEAFTALLY");
}
