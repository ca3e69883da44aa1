-- Brings a Quillbrook database made before the schema recorded its version to the current schema: the
-- table schema_version and the role's right to read it. The program (quillbrook --upgrade-database, or
-- the start of a personal database) runs it as one of its upgrade steps and records the version; run by
-- hand, as the database's owner or SYSDBA, it leaves the version to the program's next upgrade:
--   isql-fb -q -bail -i database/upgrade-schema-version.sql <database>
-- It creates only what is missing, so running it again changes nothing.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relations WHERE rdb$relation_name = 'SCHEMA_VERSION')) THEN
        EXECUTE STATEMENT 'CREATE TABLE schema_version (
            one_row SMALLINT DEFAULT 1 NOT NULL,
            version INTEGER NOT NULL,
            CONSTRAINT pk_schema_version PRIMARY KEY (one_row),
            CONSTRAINT chk_schema_version_one_row CHECK (one_row = 1))';
END^
SET TERM ; ^
COMMIT;

GRANT SELECT ON schema_version TO ROLE quillbrook;

COMMIT;
