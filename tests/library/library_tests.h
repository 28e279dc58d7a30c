#pragma once

// The library area's test objects besides LibraryTest, one per source file; the area's
// main runs them one after another. Each returns QTest::qExec's result.
int runLibraryBackendTest(int argc, char** argv);
int runTagReadQueueTest(int argc, char** argv);
int runPinyinCollationTest(int argc, char** argv);
