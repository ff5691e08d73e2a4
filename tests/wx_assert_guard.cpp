/*
 * Reports a failed wxWidgets assertion as a non-fatal GoogleTest failure at the asserting file and
 * line, so the test runs on but ends as failed.
 */
#include "tests/wx_assert_guard.h"

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/string.h>

namespace
{
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << (msg.empty() ? "" : " - ") << msg.utf8_str().data();
}
} // namespace

void InstallFailingAssertHandler()
{
    wxSetAssertHandler(FailOnAssert);
}
