#pragma once

// Makes every wxWidgets assertion a failure of the running GoogleTest test.
void InstallFailingAssertHandler();
