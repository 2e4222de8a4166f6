-- How often each PC has changed the store's own data (the menu, the allergen dictionary,
-- the patients' restrictions, anything written in one of the program's write
-- transactions): one row per PC, its count raised in the same transaction as the change.
-- The sum over the rows grows with every committed change on any PC, so a window that
-- keeps what it read (the menu check of the board's marks) reads the sum, one short
-- statement, and reads the data again only when the sum has moved. One row per PC keeps
-- two PCs (two Galera nodes) from writing the same row.
create table if not exists kitchen_data_version (
    pc      varchar(100) not null primary key,
    version bigint       not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
