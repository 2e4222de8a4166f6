-- The web pages' own data.
--
-- web_token: the tokens that open a ward's page (/ward/<code>). Only the SHA-256 of a
-- token is kept (lower-case hex); the token itself is shown once, when it is made.
-- A token opens its own ward's page only, until expires_at, unless revoked_at is set.
-- Times are local "yyyy-mm-dd hh:mm:ss.zzz".
--
-- web_pull_ack: a pull slip that someone in the kitchen saw to: the wall stops pinning
-- that tray's pull once a row names it (meal date, meal, AN, order).
--
-- One file for SQLite and MariaDB: the /*M! ... */ parts are read by MariaDB only.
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
