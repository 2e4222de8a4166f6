-- The confirmation of a run: the printer its pages went to and when, one row per run.
-- Confirming marks the run's claimed ledger rows printed and writes this row, in one
-- transaction. A printed ledger row without its own printer and confirmed_at takes them
-- from its run's row here; rows confirmed before this table existed, and rows taken over
-- from an earlier run record, keep their own.
--
-- Writing the printer and the time into each of a run's rows grew every row on the
-- server (for a whole-hospital run of 2,000 trays most of the confirmation's time); the
-- status alone is rewritten in place.
create table if not exists kitchen_run_confirmation (
    run_id       char(36) not null primary key,
    printer      text     not null,
    confirmed_at char(23) not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
