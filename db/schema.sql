-- Hospital information system tables that the kitchen workstation reads and writes.
--
-- The real hospital database holds far more tables and columns; this file creates the
-- tables the workstation uses, with the columns it names plus a few that a hospital
-- system keeps beside them, the primary keys (rows written back are located by key)
-- and the indexes the kitchen's queries need.
--
-- Loaded by `scripts/db load NAME` through the mariadb client into an empty database.
-- The stored function get_serialnumber is not created here: the program creates it
-- when it finds it missing.

SET NAMES utf8mb4;
SET default_storage_engine = InnoDB;

-- The small code tables (ward, bedtype, meal, nutrition_items, ...) have no index on
-- their name: with one, "select * from meal" would read the covering name index and
-- return the rows in name order instead of code order, and the kitchen selects the
-- first row of these lists.

-- ---------------------------------------------------------------------------------
-- Admissions and beds
-- ---------------------------------------------------------------------------------

CREATE TABLE ward (
    ward        VARCHAR(10)  NOT NULL,
    name        VARCHAR(250) NULL,
    bedcount    SMALLINT     NULL,
    PRIMARY KEY (ward)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE spclty (
    spclty      VARCHAR(2)   NOT NULL,
    name        VARCHAR(150) NULL,
    ill_visit   CHAR(1)      NULL,      -- "N": the kitchen board starts the patient ticked
    PRIMARY KEY (spclty)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE pttype (
    pttype      VARCHAR(2)   NOT NULL,
    name        VARCHAR(150) NULL,
    pcode       VARCHAR(2)   NULL,      -- national insurance group code
    PRIMARY KEY (pttype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE doctor (
    code        VARCHAR(7)   NOT NULL,
    name        VARCHAR(250) NULL,
    licenseno   VARCHAR(15)  NULL,
    PRIMARY KEY (code),
    KEY ix_doctor_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE bedtype (
    bedtype     VARCHAR(3)   NOT NULL,
    name        VARCHAR(100) NULL,
    PRIMARY KEY (bedtype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE roomno (
    roomno      VARCHAR(15)  NOT NULL,
    name        VARCHAR(150) NULL,
    ward        VARCHAR(10)  NULL,
    bedtype     VARCHAR(3)   NULL,
    PRIMARY KEY (roomno),
    KEY ix_roomno_ward (ward)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE patient (
    hn          VARCHAR(15)  NOT NULL,
    pname       VARCHAR(25)  NULL,      -- title: นาย, นาง, นางสาว, ด.ช., ด.ญ.
    fname       VARCHAR(100) NULL,
    lname       VARCHAR(100) NULL,
    sex         CHAR(1)      NULL,      -- "1" male, "2" female
    birthday    DATE         NULL,
    cid         VARCHAR(13)  NULL,
    fathername  VARCHAR(100) NULL,
    mathername  VARCHAR(100) NULL,
    addrpart    VARCHAR(50)  NULL,      -- house number
    road        VARCHAR(100) NULL,
    moopart     VARCHAR(3)   NULL,      -- village number
    tmbpart     VARCHAR(2)   NULL,      -- sub-district code within the district
    amppart     VARCHAR(2)   NULL,      -- district code within the province
    chwpart     VARCHAR(2)   NULL,      -- province code ("10" Bangkok)
    admit       CHAR(1)      NULL,      -- "Y" while admitted
    PRIMARY KEY (hn),
    KEY ix_patient_fname (fname, lname),
    KEY ix_patient_lname (lname),
    KEY ix_patient_cid (cid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ipt (
    an              VARCHAR(15) NOT NULL,   -- admission number
    hn              VARCHAR(15) NOT NULL,
    regdate         DATE        NULL,
    regtime         TIME        NULL,
    spclty          VARCHAR(2)  NULL,
    ward            VARCHAR(10) NULL,
    pttype          VARCHAR(2)  NULL,
    admdoctor       VARCHAR(7)  NULL,
    incharge_doctor VARCHAR(7)  NULL,
    dchstts         VARCHAR(2)  NULL,       -- discharge status; NULL while admitted
    dchtype         VARCHAR(2)  NULL,
    dchdate         DATE        NULL,
    dchtime         TIME        NULL,
    PRIMARY KEY (an),
    KEY ix_ipt_hn (hn),
    KEY ix_ipt_ward_dchstts (ward, dchstts, regdate, regtime),
    KEY ix_ipt_ward_regdate (ward, regdate),
    KEY ix_ipt_regdate (regdate, regtime),
    KEY ix_ipt_dchdate (dchdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE iptadm (
    an          VARCHAR(15) NOT NULL,
    bedno       VARCHAR(5)  NULL,
    bedtype     VARCHAR(3)  NULL,
    roomno      VARCHAR(15) NULL,
    indate      DATE        NULL,
    intime      TIME        NULL,
    PRIMARY KEY (an),
    KEY ix_iptadm_roomno (roomno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE iptdiag (
    an          VARCHAR(15) NOT NULL,
    icd10       VARCHAR(9)  NOT NULL,
    diagtype    VARCHAR(1)  NULL,       -- "1" principal diagnosis
    doctor      VARCHAR(7)  NULL,
    PRIMARY KEY (an, icd10),
    KEY ix_iptdiag_an_diagtype (an, diagtype),
    KEY ix_iptdiag_icd10 (icd10)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE an_stat (
    an          VARCHAR(15)   NOT NULL,
    hn          VARCHAR(15)   NULL,
    ward        VARCHAR(10)   NULL,
    pttype      VARCHAR(2)    NULL,
    regdate     DATE          NULL,
    dchdate     DATE          NULL,
    admdate     INT           NULL,     -- days admitted
    age_y       INT           NULL,
    age_m       INT           NULL,
    age_d       INT           NULL,
    income      DECIMAL(12,2) NULL,     -- charges so far
    paid_money  DECIMAL(12,2) NULL,     -- part the patient pays
    rcpt_money  DECIMAL(12,2) NULL,     -- received
    PRIMARY KEY (an),
    KEY ix_an_stat_hn (hn),
    KEY ix_an_stat_ward_regdate (ward, regdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------
-- Diet orders
-- ---------------------------------------------------------------------------------

CREATE TABLE meal (
    meal        VARCHAR(5)   NOT NULL,
    name        VARCHAR(100) NULL,
    PRIMARY KEY (meal)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE oapp_week_day (
    oapp_week_day_id    INT         NOT NULL,   -- 1 Monday .. 7 Sunday
    oapp_week_day_name  VARCHAR(50) NULL,
    PRIMARY KEY (oapp_week_day_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE nutrition_items (
    nutrition_items_id  VARCHAR(10)  NOT NULL,
    name                VARCHAR(150) NULL,
    PRIMARY KEY (nutrition_items_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The wards' diet orders: one row per admission, meal, weekday ("1" Monday .. "7"
-- Sunday) and diet item; the diet item may be missing.
CREATE TABLE ipt_food_menu (
    ipt_food_menu_id    INT          NOT NULL AUTO_INCREMENT,
    an                  VARCHAR(15)  NOT NULL,
    meal                VARCHAR(5)   NOT NULL,
    date_id             VARCHAR(1)   NOT NULL,
    nutrition_items_id  VARCHAR(10)  NULL,
    food_remark         VARCHAR(250) NULL,
    PRIMARY KEY (ipt_food_menu_id),
    KEY ix_ipt_food_menu_an_meal_date (an, meal, date_id),
    KEY ix_ipt_food_menu_item (nutrition_items_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------
-- Users and sessions
-- ---------------------------------------------------------------------------------

CREATE TABLE opduser (
    loginname   VARCHAR(250) NOT NULL,
    name        VARCHAR(250) NULL,
    accessright TEXT         NULL,      -- e.g. "[ADMIN]" or "[SQL_UPDATE]"
    PRIMARY KEY (loginname)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Users signed on to the hospital system's desktop program, per computer.
CREATE TABLE onlineuser (
    onlineid        INT          NOT NULL AUTO_INCREMENT,
    kskloginname    VARCHAR(250) NULL,
    servername      VARCHAR(250) NULL,  -- the computer's name as its operating system reports it
    logintime       DATETIME     NULL,
    PRIMARY KEY (onlineid),
    KEY ix_onlineuser_servername (servername)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE accessoperation (
    rightname   VARCHAR(150) NOT NULL,
    accessname  VARCHAR(250) NULL,
    PRIMARY KEY (rightname)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------
-- Settings
-- ---------------------------------------------------------------------------------

-- One row. anstartnumber and hnstartnumber are kept as text by the hospital system;
-- the workstation requires them to read as integers.
CREATE TABLE opdconfig (
    hospitalcode    VARCHAR(5)   NOT NULL,
    hospitalname    VARCHAR(250) NULL,
    searchopdcard   CHAR(1)      NULL,
    anstartnumber   VARCHAR(20)  NULL,
    hnstartnumber   VARCHAR(20)  NULL,
    opddepcode      VARCHAR(3)   NULL,
    erdepcode       VARCHAR(3)   NULL,
    screendepcode   VARCHAR(3)   NULL,
    xraydepcode     VARCHAR(3)   NULL,
    rxdepcode       VARCHAR(3)   NULL,
    finance_depcode VARCHAR(3)   NULL,
    full_finance    CHAR(1)      NULL,
    income_drug     VARCHAR(250) NULL,  -- quoted income codes joined by commas: "01","02"
    income_nondrug  VARCHAR(250) NULL,
    dtdepname       VARCHAR(250) NULL,
    PRIMARY KEY (hospitalcode)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE sys_var (
    sys_name    VARCHAR(150)  NOT NULL,
    sys_value   VARCHAR(1024) NULL,
    PRIMARY KEY (sys_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Workstation register: computer name in upper case and its department.
CREATE TABLE comdep (
    computer    VARCHAR(150) NOT NULL,
    depcode     VARCHAR(3)   NULL,
    PRIMARY KEY (computer)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE income (
    income      VARCHAR(2)   NOT NULL,
    name        VARCHAR(250) NULL,
    PRIMARY KEY (income)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE drugitems (
    icode       VARCHAR(7)   NOT NULL,
    name        VARCHAR(250) NULL,
    strength    VARCHAR(100) NULL,
    units       VARCHAR(50)  NULL,
    income      VARCHAR(2)   NULL,
    PRIMARY KEY (icode),
    KEY ix_drugitems_name (name),
    KEY ix_drugitems_income (income)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE nondrugitems (
    icode       VARCHAR(7)   NOT NULL,
    name        VARCHAR(250) NULL,
    units       VARCHAR(50)  NULL,
    income      VARCHAR(2)   NULL,
    PRIMARY KEY (icode),
    KEY ix_nondrugitems_name (name),
    KEY ix_nondrugitems_income (income)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------
-- Counters
-- ---------------------------------------------------------------------------------

-- Named counters: serial_no is the last number handed out, NULL for a row not started.
CREATE TABLE serial (
    name        VARCHAR(150) NOT NULL,
    serial_no   INT          NULL,
    PRIMARY KEY (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------
-- Addresses and citizen cards
-- ---------------------------------------------------------------------------------

-- Names of provinces (codetype "1"), districts ("2") and sub-districts ("3").
-- addressid is chwpart + amppart + tmbpart, with "00" for the parts a level lacks.
CREATE TABLE thaiaddress (
    addressid   VARCHAR(6)   NOT NULL,
    name        VARCHAR(250) NULL,
    chwpart     VARCHAR(2)   NULL,
    amppart     VARCHAR(2)   NULL,
    tmbpart     VARCHAR(2)   NULL,
    codetype    VARCHAR(1)   NULL,
    PRIMARY KEY (addressid),
    KEY ix_thaiaddress_parts (chwpart, amppart, tmbpart, codetype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Card numbers per patient; citizen cards (cardtype "01") are stored as entered:
-- 13 digits, or with dashes as 1-2345-67890-12-3 or 12-3456-789012-3.
CREATE TABLE ptcardno (
    hn          VARCHAR(15) NOT NULL,
    cardtype    VARCHAR(2)  NOT NULL,
    cardno      VARCHAR(20) NULL,
    PRIMARY KEY (hn, cardtype),
    KEY ix_ptcardno_cardno (cardno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------
-- Report templates
-- ---------------------------------------------------------------------------------

-- One row per report; a per-computer variant is a second row named
-- "<report>--<computer>". Names are not unique in hospital databases.
CREATE TABLE reporttemplate (
    reporttemplate_id   INT          NOT NULL AUTO_INCREMENT,
    name                VARCHAR(250) NOT NULL,
    template            LONGBLOB     NULL,  -- layout in the report engine's format
    sqltext             LONGTEXT     NULL,
    sqlparam            LONGTEXT     NULL,  -- parameter declarations
    script              LONGTEXT     NULL,
    script_dfm          LONGTEXT     NULL,
    PRIMARY KEY (reporttemplate_id),
    KEY ix_reporttemplate_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
