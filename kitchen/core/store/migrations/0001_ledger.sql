-- The ledger of the printed stickers and slips: one row per tray and print, the tray's
-- state as its paper showed it. A tray is one order of an admission for a meal and date
-- (order_no 1, 2, ... in the order the orders were made); seq numbers its rows 1, 2, ...
-- A run claims a tray by inserting its next seq: the primary key lets only one run have
-- it, on one server as on every node of a Galera cluster.
--
-- status: claimed (about to print, unconfirmed), printed (accepted), released (not
-- printed after all). kind: sticker, slip, none (state only). Times are local
-- "yyyy-mm-dd hh:mm:ss.zzz".
--
-- One file for SQLite and MariaDB: the /*M! ... */ parts are read by MariaDB only.
create table if not exists kitchen_ledger (
    meal_date    char(10)     not null,
    meal         varchar(32)  not null,
    an           varchar(32)  not null,
    order_no     integer      not null,
    seq          integer      not null,
    status       varchar(10)  not null,
    kind         varchar(10)  not null,
    cause        varchar(10)  not null,
    fingerprint  char(8)      not null,
    hn           varchar(32)  null,
    ptname       text         null,
    ward         varchar(32)  null,
    ward_name    text         null,
    bed          varchar(32)  null,
    diet         text         null,
    remark       text         null,
    npo          smallint     not null,
    served       smallint     not null,
    run_id       char(36)     not null,
    pc           varchar(100) not null,
    printer      text         not null,
    claimed_at   char(23)     not null,
    confirmed_at char(23)     null,
    primary key (meal_date, meal, an, order_no, seq)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

create index if not exists kitchen_ledger_run on kitchen_ledger (run_id);

create index if not exists kitchen_ledger_an on kitchen_ledger (an, meal, meal_date);
