-- Galloran's kitchen store on the hospital's MariaDB server, schema version 4.
-- Run as the database administrator where the kitchen user may not create tables;
-- then grant the kitchen user the rights of the README ("Several kitchen PCs").
-- Running it again changes nothing.
CREATE DATABASE IF NOT EXISTS `galloran_kitchen` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
USE `galloran_kitchen`;

create table if not exists kitchen_schema (
    version    integer      not null primary key,
    name       varchar(200) not null,
    applied_at char(23)     not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- 0001 ledger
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
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (1, 'ledger', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0004 web
create table if not exists web_token (
    token_hash  char(64)     not null primary key,
    id          varchar(16)  not null,
    ward        varchar(32)  not null,
    note        varchar(200) not null,
    created_at  char(23)     not null,
    expires_at  char(23)     not null,
    revoked_at  char(23)     null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create unique index if not exists web_token_id on web_token (id);
create table if not exists web_pull_ack (
    meal_date  char(10)     not null,
    meal       varchar(32)  not null,
    an         varchar(32)  not null,
    order_no   integer      not null,
    acked_at   char(23)     not null,
    pc         varchar(100) not null,
    primary key (meal_date, meal, an, order_no)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (4, 'web', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));
