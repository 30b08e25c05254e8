# Read by ctest after the discovered cases: the few cases that take a large share of
# a phase start first (a fresh clone has no timings for ctest to order by), so a run
# does not end on one of them with the other cores idle. A name that is gone is
# ignored. Seconds each under the sanitizers: 25 (79 with its old 3000-frame run), 28, 23, 21, 18.
set_tests_properties(ReplayRun.ARunRecordedOnOneScreenSizeReplaysTheSameInAnother PROPERTIES COST 95)
set_tests_properties(
  Kill.SettingsParseAndFlushedProgressSurvivesSigkill
  Lab.SameRowsWhateverTheJobsAndShards
  HostileService.FramesStayShortExitIsBoundedAndReportsReachDiskAgainstEachBadServer
  Worlds.FourDuelsOnFourThreadsEachGiveTheirSeparateRunsSummary
  PROPERTIES COST 90)
